// Allocation failures of the drawing libraries, made on purpose.
//
// A program linked with DrawingAllocations.cpp replaces malloc and its kin (forwarding to the
// functions they replace) and counts the blocks that cairo and pixman allocate, the libraries
// that draw and measure text. Once armed, the block of the given index among those fails
// (once), as an exhausted heap would make it fail; every other allocation goes on as usual. A
// program of its own, as it replaces the allocation functions; one thread.
//
// Where cairo 1.16 draws, only blocks of kLeastDrawingBlock bytes or more can fail usefully:
// when one of its small records can't be had it may end the process (a glyph image's header, a
// clip) or drop a drawing without a word (a clip), which no caller can tell. FreeType's own
// blocks never fail here: FreeType 2.12 writes through a null pointer when some fail as it loads
// a glyph. giflib's blocks may be counted instead, for the GIF encoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::testing
{

inline constexpr size_t kLeastDrawingBlock = 1024;

// Whose blocks are counted: the drawing libraries', or giflib's (the GIF encoder's).
enum TCountedLibraries { clDrawing, clGif };

// Counting the blocks of `leastBlock` bytes or more from 0 now; the one of index `failing`
// fails (-1: none, only counted). False where the counted libraries are not loaded as shared
// libraries (nothing is counted).
bool ArmDrawingAllocationFailure(int64_t failing, size_t leastBlock,
                                 TCountedLibraries libraries = clDrawing);

// The blocks counted since the last arming.
int64_t DrawingAllocationCount();

// Whether the armed failure has happened.
bool DrawingAllocationFailed();

} // namespace qel::testing
