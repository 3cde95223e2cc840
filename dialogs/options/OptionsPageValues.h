#pragma once

#include "dialogs/categories/CategoryWorkingCopy.h"
#include "store/Settings.h"

// The values every page of the options dialog holds until Apply, one plain
// record per page (the pages move them to and from their widgets). Values a
// page does not edit keep what the settings hold: Apply copies only the ones
// its page owns.
struct OPTIONS_PAGE_VALUES
{
    GENERAL_OPTIONS general;
    DOWNLOAD_OPTIONS download;
    CONNECTION_OPTIONS connection;
    COMPLETION_OPTIONS completion;
    PROXY_OPTIONS proxy;
    SOUNDS_OPTIONS sounds;
    COLOURS_OPTIONS colours;
    SCHEDULER_OPTIONS scheduler;
    CCategoryWorkingCopy categories;
};
