#include "dialogs/categories/ExtensionClash.h"

#include "util/LanguageText.h"

namespace {
constexpr unsigned int kTextClashStart = 451;
constexpr unsigned int kTextClashMiddle = 452;
constexpr unsigned int kTextClashEnd = 453;
} // namespace

int CExtensionClash::Check(const QList<CATEGORY> &categories, uint32_t nSelfID, const QString &text,
                           QString *message)
{
    const QStringList words = SplitExtensions(text);
    for (const CATEGORY &other : categories) {
        if (other.CATEGORYID == nSelfID)
            continue;
        for (const QString &word : words) {
            if (!other.HasExtension(word))
                continue;
            if (message)
                *message = CLanguageText::Load(kTextClashStart) + word + CLanguageText::Load(kTextClashMiddle)
                    + other.Name + CLanguageText::Load(kTextClashEnd);
            return 0;
        }
    }
    if (message)
        message->clear();
    return 1;
}
