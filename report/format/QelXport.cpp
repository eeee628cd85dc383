// The abstract export filter's properties and the list of active filters.
#include "report/format/QelXport.h"

#include <algorithm>
#include <memory>

namespace qel
{

namespace
{
// Exists only while it has members.
std::unique_ptr<std::vector<TQelExportFilter *>> GActiveFilters;
} // namespace

// Returns the live list or null; the pointer is valid only until the list is next freed.
const std::vector<TQelExportFilter *> *ActiveExportFilters()
{
    return GActiveFilters.get();
}

TQelExportFilter::TQelExportFilter(TComponent *owner) : TComponent(owner)
{
    // Every filter starts active, so construction alone registers it.
    SetActive(true);
}

TQelExportFilter::~TQelExportFilter()
{
    // Leaving the list here keeps it from pointing at a destroyed filter.
    UnregisterFilter();
}

void TQelExportFilter::SetActive(bool active)
{
    if (active)
        RegisterFilter();
    else
        UnregisterFilter();
    // Set after the list change, so a throw while creating the list leaves Active unchanged.
    FActive = active;
}

void TQelExportFilter::RegisterFilter()
{
    if (!GActiveFilters)
        GActiveFilters = std::make_unique<std::vector<TQelExportFilter *>>();
    // One entry per filter: a repeated SetActive(true) changes nothing.
    if (std::find(GActiveFilters->begin(), GActiveFilters->end(), this) == GActiveFilters->end())
        GActiveFilters->push_back(this);
}

void TQelExportFilter::UnregisterFilter()
{
    if (!GActiveFilters)
        return;
    std::erase(*GActiveFilters, this);
    // Freeing the emptied list makes ActiveExportFilters return null again.
    if (GActiveFilters->empty())
        GActiveFilters.reset();
}

} // namespace qel
