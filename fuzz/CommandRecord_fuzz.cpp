// Command records and command lines come from other processes: any bytes must
// read as a record without reading past the block, and any text must parse
// into switches without a fault, as one line and as separate arguments.
#include "util/CmdLineParser.h"
#include "util/CopyDataCommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size heap copy, so reading one byte past the block is caught.
    std::vector<char> block(data, data + size);
    const COPYDATA_COMMAND record = COPYDATA_COMMAND::Decode(block.data(), size);
    if (size_t(record.Text1().size()) > COPYDATA_COMMAND::kTextSize
        || size_t(record.Text2().size()) > COPYDATA_COMMAND::kTextSize)
        std::abort();
    if (COPYDATA_COMMAND::Decode(record.Encode()).Encode() != record.Encode())
        std::abort();

    const QString text = QString::fromUtf8(block.data(), qsizetype(size));
    CCmdLineParser line(&text, true);
    CCmdLineParser arguments;
    arguments.ParseArguments(text.split(QLatin1Char('\n')));
    for (const auto &[key, value] : arguments.m_switches)
        if (key.isEmpty())
            std::abort();
    return 0;
}
