#pragma once

// Small GIF files built in the tests: a 4-colour global table (black, red,
// green, blue) and frames of one colour each, LZW-coded with a clear code
// every two pixels so the code width stays at 3 bits.
#include <QByteArray>
#include <QRect>
#include <vector>

namespace quarn::test {

struct GIF_SPEC_FRAME
{
    QRect rect;
    int colour = 1; // index 0-3
    int delay = -1; // -1: no graphic control extension
    int disposal = 0;
};

inline QByteArray GifImageData(int pixels, int colour)
{
    QByteArray out;
    QByteArray packed;
    unsigned bits = 0;
    int count = 0;
    auto put = [&](unsigned code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            packed.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            put(4); // clear
        put(static_cast<unsigned>(colour));
    }
    put(5); // end
    if (count > 0)
        packed.append(char(bits & 0xFF));
    out.append(char(2)); // minimum code size
    for (int at = 0; at < packed.size(); at += 255) {
        const QByteArray chunk = packed.mid(at, 255);
        out.append(char(chunk.size()));
        out.append(chunk);
    }
    out.append(char(0));
    return out;
}

inline void AppendWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

inline QByteArray GifHeader(int width, int height)
{
    QByteArray out("GIF89a");
    AppendWord(out, width);
    AppendWord(out, height);
    out.append(char(0x81)); // global table of 2^(1+1) = 4 colours
    out.append(char(0));
    out.append(char(0));
    out.append(QByteArray::fromHex("000000ff000000ff000000ff"));
    return out;
}

inline QByteArray GifFrameBlocks(const GIF_SPEC_FRAME &frame)
{
    QByteArray out;
    if (frame.delay >= 0) {
        out.append(QByteArray::fromHex("21f904"));
        out.append(char((frame.disposal & 7) << 2));
        AppendWord(out, frame.delay);
        out.append(char(0));
        out.append(char(0));
    }
    out.append(char(0x2C));
    AppendWord(out, frame.rect.x());
    AppendWord(out, frame.rect.y());
    AppendWord(out, frame.rect.width());
    AppendWord(out, frame.rect.height());
    out.append(char(0));
    out.append(GifImageData(frame.rect.width() * frame.rect.height(), frame.colour));
    return out;
}

inline QByteArray BuildGif(int width, int height, const std::vector<GIF_SPEC_FRAME> &frames,
                           bool withExtras = false)
{
    QByteArray out = GifHeader(width, height);
    if (withExtras) {
        // A looping application extension and a comment before the frames.
        out.append(QByteArray::fromHex("21ff0b4e45545343415045322e300301000000"));
        out.append(QByteArray::fromHex("21fe0568656c6c6f00"));
    }
    for (const GIF_SPEC_FRAME &frame : frames)
        out.append(GifFrameBlocks(frame));
    out.append(char(0x3B));
    return out;
}

} // namespace quarn::test
