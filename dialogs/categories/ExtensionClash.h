#pragma once

#include "store/Category.h"

#include <QList>
#include <QString>
#include <cstdint>

// The one rule of both category editors (the category dialog and the options'
// categories page): a file type belongs to one category only, whatever its
// letter case. Files are sorted by type without regard to case, so "MP3" in
// one category and "mp3" in another would claim the same files and only the
// first in tree order would ever get them.
class CExtensionClash
{
public:
    // 1 when no blank-separated word of `text` is an extension of a category
    // other than `nSelfID` (0 for a new one); 0 otherwise, with the refusal
    // text for the first clash in the list's order in `message` when given.
    static int Check(const QList<CATEGORY> &categories, uint32_t nSelfID, const QString &text,
                     QString *message);
};
