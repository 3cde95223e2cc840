// Language files are edited by hand and may be cut off or damaged: any bytes
// must parse to what can be read, within the nesting limit, and never crash.
#include "platform/TraceSink.h"
#include "util/LanguageFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int Depth(const QList<LANGUAGE_MENU_ITEM> &items)
{
    int deepest = 0;
    for (const LANGUAGE_MENU_ITEM &item : items) {
        if (item.kind == LANGUAGE_MENU_ITEM::Popup)
            deepest = std::max(deepest, 1 + Depth(item.items));
        else if (!item.items.isEmpty())
            std::abort(); // only popups hold entries
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    platform::TraceSink::SetSink([](const QString &) {});
    const CLanguageFile file =
        CLanguageFile::Parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                             QStringLiteral("fuzz"));
    for (unsigned int id : file.MenuIDs()) {
        if (Depth(*file.GetMenu(id)) > CLanguageFile::kMaxMenuDepth)
            std::abort();
    }
    for (unsigned int id : file.StringIDs()) {
        if (id > 0xFFFF)
            std::abort();
    }
    return 0;
}
