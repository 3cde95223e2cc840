// FTP replies are outside input: the PASV and 150 parsers take any bytes.
#include "engine/net/FTP.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)CFTP::ParsePasvReply(reply);
    const qsizetype split = reply.indexOf('\n');
    const QString name = split < 0 ? QStringLiteral("file.bin") : QString::fromUtf8(reply.left(split));
    (void)CFTP::ParseSizeFrom150(reply.mid(split + 1), name);
    return 0;
}
