#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <vector>

// One frame of an animated GIF, cut out as a GIF of its own.
struct GIF_FRAME
{
    QByteArray data;   // header, global colour table, the frame's blocks, trailer
    QSize size;        // of the frame's image
    QPoint position;   // within the logical screen
    int nDelay = -1;   // hundredths of a second; -1 without a graphic control extension
    int nDisposal = 0; // 0-7
};

// Walks the blocks of GIF data without decoding any image: counts the frames
// and cuts each out as a complete one-image GIF for the system's decoder. Every
// read is bounded by the data: a block is taken only when it lies wholly
// within it, so damaged or truncated data gives fewer frames or none, never a
// read past its end.
class CGifFrames
{
public:
    enum BlockKind {
        Unknown = 0,
        Application = 1,
        Comment = 2,
        GraphicControl = 3,
        PlainText = 4,
        Image = 5,
        Trailer = 6
    };

    static bool IsGif(const QByteArray &data) { return data.startsWith("GIF"); }

    // Reads the header and the logical screen; false when they do not fit.
    bool Parse(const QByteArray &data);

    QSize ScreenSize() const { return m_screen; }
    int GlobalColorTableSize() const { return m_globalTable; }
    // Frames counted by skipping graphic blocks.
    int CountFrames() const;
    // Every frame that can be cut out, in file order.
    std::vector<GIF_FRAME> CutFrames() const;

    BlockKind KindAt(qsizetype offset) const;
    // The whole block's length at the offset, or -1 when unknown or not wholly
    // within the data.
    qsizetype BlockLength(qsizetype offset) const;

    // How long a frame stays: 100 ms below 5 hundredths (also without a
    // delay, so a frame never freezes the animation), else the delay.
    static int WaitMs(int nDelay);

private:
    qsizetype SubBlocksLength(qsizetype offset) const;
    // Skips application and comment extensions; the offset of what follows, or -1.
    qsizetype SkipExtensions(qsizetype offset) const;
    // One frame from the offset; its end, or -1.
    qsizetype NextFrame(qsizetype offset, GIF_FRAME *pFrame) const;
    int Byte(qsizetype offset) const { return static_cast<unsigned char>(m_data[offset]); }
    int Word(qsizetype offset) const { return Byte(offset) | (Byte(offset + 1) << 8); }

    QByteArray m_data;
    QSize m_screen;
    int m_globalTable = 0;
    qsizetype m_firstBlock = 0;
};
