// TZqFigureRun: the hatched figures a page draws one after another, as the RTF and HTML writers
// keep them, so that many figures cost what the page shows of them.
//
// A run is the hatched figures a page draws with nothing else written between them: as the
// writer takes each figure it tells where its output stands (a mark that moves with everything it
// writes). A figure drawn again as it was just taken (kind, points, pen and brush), nothing
// written since, lies on its copy and changes nothing: it is left out, hatched or not. The writer
// writes each figure of a run itself and tells what that cost (drawing objects, pixels) until the
// run has cost more than its budget; the figures that follow in the run are then kept here and
// become one picture of the part of the page they cover, showing every figure of the run there
// as the page's image draws it (FiguresBitmap). The writer writes that picture in the run's
// place: where its output stood after the run's last figure (RunEnd).
//
// Order: Take for each figure, and Wrote after writing one; before a hatched figure taken at
// another mark than RunEnd, and at the page's end, the writer writes a pending picture (Picture);
// Reset as a page begins and when an export ends. The run owns copies of its figures.
#pragma once

#include "export/ExportBitmaps.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qel
{

class TZqFigureRun
{
public:
    // budget: what the figures of a run may cost the writer before the rest of it is a picture.
    explicit TZqFigureRun(uint64_t budget) : FBudget(budget) {}

    enum TTake {
        ftLeftOut, // a repeat of the figure just taken: nothing to write
        ftWrite,   // the writer writes it, then calls Wrote
        ftKept     // kept for the run's picture
    };
    // What becomes of a figure drawn with the writer's output at mark. A hatched figure joins the
    // run, or starts one when something was written since the run's last figure.
    TTake Take(const TZqFigure &figure, uint64_t mark);
    // The figure just taken to be written was written at cost; the output is now at mark.
    void Wrote(uint64_t cost, uint64_t mark);

    // The figures of the run so far (the one just taken last), in the order drawn.
    std::span<const TZqFigure> Figures() const { return FFigures; }
    // Whether kept figures wait for their picture, and where it goes in the writer's output.
    bool PicturePending() const { return FKeptFrom < FFigures.size(); }
    uint64_t RunEnd() const { return FRunEnd; }
    // The pending picture: the part of area the kept figures cover, with every figure of the run
    // drawn there, and its corner in at; null when the kept figures lie beside area. Ends the run.
    std::unique_ptr<TBitmap> Picture(const TRect &area, TPoint &at);
    // Forgets the run and the figure last taken.
    void Reset();

private:
    static constexpr size_t None = size_t(-1);

    uint64_t FBudget;
    std::vector<TZqFigure> FFigures; // of the run
    uint64_t FCost = 0;              // of the run's figures written
    size_t FKeptFrom = None;         // the first figure kept for the picture
    uint64_t FRunEnd = 0;            // the mark after the run's last figure
    std::optional<TZqFigure> FLast;  // the figure last taken, and the mark after it
    uint64_t FLastEnd = 0;
    bool FLastInRun = false;
};

} // namespace qel
