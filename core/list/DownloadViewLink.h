#pragma once

#include <cstdint>

// What the adding of downloads outside the download list (batch, site
// leech) needs of the download list view: how many rows it shows
// and where its posted messages go. The list view implements it.
class IDownloadViewLink
{
public:
    virtual ~IDownloadViewLink() = default;

    virtual int ListRowCount() const = 0;
    // The view's id in the window registry.
    virtual uint32_t WindowId() const = 0;
};
