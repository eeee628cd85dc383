// The bands of a report page in band order, with adding, finding and removing a band in constant
// time however many there are: a band that leaves makes a hole, and the next read of the list
// closes every hole at once. Reading while holes are open costs one pass over the list; bands
// leave in any order (a form freeing thousands of bands) without a search or a shift each.
//
// The list does not own its bands; a band is listed at most once.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace qel
{

class TVynBand;

class TVynBandList
{
public:
    // Appends the band; false when it is listed already.
    bool Add(TVynBand *band);
    // Takes the band out; false when it is not listed.
    bool Remove(const TVynBand *band);
    bool Contains(const TVynBand *band) const { return FIndex.count(band) != 0; }
    // The bands in order, without holes.
    const std::vector<TVynBand *> &Items() const;
    // A new order: the listed bands that `bands` names, in its order; bands it leaves out are no
    // longer listed.
    void Assign(std::vector<TVynBand *> bands);

private:
    void Close() const;
    mutable std::vector<TVynBand *> FItems;                      // holes are null
    mutable std::unordered_map<const TVynBand *, size_t> FIndex; // band -> place in FItems
    mutable size_t FHoles = 0;
};

} // namespace qel
