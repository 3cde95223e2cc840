#pragma once

#include "dialogs/options/OptionsPageValues.h"

#include <QString>

class IOptionsServices;

// Apply of the options dialog as one function over the page values and the
// services it changes, so every step and every stop can be checked without
// widgets. The checks that can refuse (scanner, download folder, category
// clash) all run before anything is written, so a refused Apply leaves the
// settings, the services and the registry as they were.
class COptionsApply
{
public:
    enum RESULT {
        APPLY_DONE = 0,
        APPLY_SCANNER_REFUSED, // scanner on without a program that can run
        APPLY_FOLDER_REFUSED,  // no download folder, or the new one cannot be made
        APPLY_CATEGORY_CLASH,  // an extension of two categories
    };

    // Runs Apply; `message` holds the text to show for a refusal. The
    // scanner's path and parameters are trimmed in `pages`.
    static RESULT Run(OPTIONS_PAGE_VALUES &pages, IOptionsServices &services, QString &message);

    // The pages' values as a fresh dialog loads them.
    static void Load(OPTIONS_PAGE_VALUES &pages, const CSettings &settings);

private:
    static RESULT Check(OPTIONS_PAGE_VALUES &pages, IOptionsServices &services, QString &message);
    static void WriteGroups(OPTIONS_PAGE_VALUES &pages, IOptionsServices &services);
};
