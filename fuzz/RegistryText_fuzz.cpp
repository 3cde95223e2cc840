// A hive file can be damaged or edited by hand: any bytes must parse or be
// refused cleanly, and whatever parses (damaged lines skipped) must be written
// back to text that parses whole, to the same content.
#include "platform/RegistryText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString root = QStringLiteral("HKEY_CURRENT_USER");
    platform::RegistryData parsed;
    if (!platform::RegistryText::Parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                       root, parsed))
        return 0;
    platform::RegistryData again;
    platform::RegistryParseNotes notes;
    if (!platform::RegistryText::Parse(platform::RegistryText::Serialize(parsed, root), root, again, nullptr,
                                       &notes))
        std::abort();
    if (notes.skippedLines != 0 || !(again == parsed))
        std::abort();
    return 0;
}
