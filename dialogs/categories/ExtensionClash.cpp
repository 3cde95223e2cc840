/*
 * Compares each word of an extension text with the other categories and stops at the first match.
 */
#include "dialogs/categories/ExtensionClash.h"

#include "util/LanguageText.h"
#include "util/ResourceIds.h"

namespace {
} // namespace

int CExtensionClash::Check(const QList<CATEGORY> &categories, uint32_t nSelfID, const QString &text,
                           QString *message)
{
    const QStringList words = SplitExtensions(text);
    for (const CATEGORY &other : categories) {
        // Without this skip, a category's own unchanged types would count as clashes.
        if (other.CATEGORYID == nSelfID)
            continue;
        // Categories come before words: for "zip mp3", an earlier category with mp3 is reported
        // before a later one with zip.
        for (const QString &word : words) {
            if (!other.HasExtension(word))
                continue;
            if (message)
                *message = CLanguageText::Load(text_ids::kTextTheFileType) + word
                    + CLanguageText::Load(text_ids::kTextAlreadyBelongsToTheCategory) + other.Name
                    + CLanguageText::Load(text_ids::kTextAFileTypeCanBelong);
            return 0;
        }
    }
    if (message)
        message->clear();
    return 1;
}
