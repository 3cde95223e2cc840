/*
 * Splits GIF data into one-image GIFs by block lengths alone. Parse has to succeed first: it sets
 * m_firstBlock, which is both where the walk starts and how many leading bytes are copied into
 * each cut frame. CountFrames and CutFrames then step from frame to frame with NextFrame until it
 * returns -1.
 */
#include "dialogs/common/GifFrames.h"

namespace {

constexpr qsizetype kScreenEnd = 13; // header (6) + logical screen descriptor (7)

} // namespace

bool CGifFrames::Parse(const QByteArray &data)
{
    m_data = data;
    // Earlier results are cleared before the checks, so after a failed Parse m_firstBlock is 0 and
    // both frame loops do nothing.
    m_screen = QSize();
    m_globalTable = 0;
    m_firstBlock = 0;
    if (!IsGif(data) || data.size() < kScreenEnd)
        return false;
    m_screen = QSize(Word(6), Word(8));
    // The high bit announces a colour table and the low three bits give its size: 0xF7 has 7
    // there, so 1 << 8 = 256 colours of 3 bytes, 768 in all.
    if (Byte(10) & 0x80)
        m_globalTable = 3 * (1 << ((Byte(10) & 7) + 1));
    if (kScreenEnd + m_globalTable > data.size())
        return false;
    m_firstBlock = kScreenEnd + m_globalTable;
    return true;
}

CGifFrames::BlockKind CGifFrames::KindAt(qsizetype offset) const
{
    if (offset < 0 || offset >= m_data.size())
        return Unknown;
    const int first = Byte(offset);
    if (first == 0x2C)
        return Image;
    if (first == 0x3B)
        return Trailer;
    if (first != 0x21 || offset + 1 >= m_data.size())
        return Unknown;
    switch (Byte(offset + 1)) {
    case 0xFF:
        return Application;
    case 0xFE:
        return Comment;
    case 0xF9:
        return GraphicControl;
    case 0x01:
        return PlainText;
    default:
        return Unknown;
    }
}

// Adds up the size bytes, their data and the closing zero byte: 02 AA BB 00 gives 3 + 1 = 4. Data
// that ends before the zero byte gives -1.
qsizetype CGifFrames::SubBlocksLength(qsizetype offset) const
{
    qsizetype length = 0;
    for (;;) {
        if (offset + length >= m_data.size())
            return -1;
        const int size = Byte(offset + length);
        length += size + 1;
        if (size == 0)
            return length;
    }
}

qsizetype CGifFrames::BlockLength(qsizetype offset) const
{
    qsizetype head = 0;
    // The head is the fixed part before the sub-blocks; for an application extension, two marker
    // bytes, a size byte and 11 bytes make 14.
    switch (KindAt(offset)) {
    case Application:
        head = 14;
        break;
    case Comment:
        head = 2;
        break;
    case GraphicControl:
        head = 8;
        break;
    case PlainText:
        head = 15;
        break;
    case Image: {
        if (offset + 10 > m_data.size())
            return -1;
        const int packed = Byte(offset + 9);
        // Ten descriptor bytes and the code size byte make 11; a packed byte of 0x81 adds a local
        // table of 3 * 4 = 12, giving 23.
        head = 11 + ((packed & 0x80) ? 3 * (1 << ((packed & 7) + 1)) : 0);
        // The image data starts with its code size byte at offset + head - 1.
        break;
    }
    case Trailer:
        return 1;
    case Unknown:
        return -1;
    }
    // The 8 bytes already include the terminator, so no sub-blocks are walked.
    if (KindAt(offset) == GraphicControl)
        return offset + head <= m_data.size() ? head : -1;
    const qsizetype subBlocks = SubBlocksLength(offset + head);
    if (subBlocks < 0)
        return -1;
    const qsizetype length = head + subBlocks;
    return offset + length <= m_data.size() ? length : -1;
}

qsizetype CGifFrames::SkipExtensions(qsizetype offset) const
{
    while (KindAt(offset) == Application || KindAt(offset) == Comment) {
        const qsizetype length = BlockLength(offset);
        if (length < 0)
            return -1;
        offset += length;
    }
    return offset;
}

qsizetype CGifFrames::NextFrame(qsizetype offset, GIF_FRAME *pFrame) const
{
    offset = SkipExtensions(offset);
    if (offset < 0)
        return -1;
    // Taken after the skip, so leading comments and application blocks stay out of the cut frame,
    // while those between control extension and image are kept.
    const qsizetype start = offset;
    int delay = -1;
    int disposal = 0;
    if (KindAt(offset) == GraphicControl) {
        const qsizetype length = BlockLength(offset);
        if (length < 0)
            return -1;
        delay = Word(offset + 4);
        // The disposal sits in bits 2 to 4: a packed byte of 0x09 gives 2.
        disposal = (Byte(offset + 3) >> 2) & 7;
        offset = SkipExtensions(offset + length);
        if (offset < 0)
            return -1;
    }
    const BlockKind kind = KindAt(offset);
    // The trailer also ends up here, so -1 is the normal end of the walk as well as the sign of
    // damage.
    if (kind != Image && kind != PlainText)
        return -1;
    const qsizetype length = BlockLength(offset);
    if (length < 0)
        return -1;
    if (pFrame) {
        pFrame->nDelay = delay;
        pFrame->nDisposal = disposal;
        if (kind == Image) {
            pFrame->position = QPoint(Word(offset + 1), Word(offset + 3));
            pFrame->size = QSize(Word(offset + 5), Word(offset + 7));
        }
        const qsizetype end = offset + length;
        pFrame->data.reserve(m_firstBlock + (end - start) + 1);
        pFrame->data = m_data.left(m_firstBlock) + m_data.mid(start, end - start);
        pFrame->data.append(char(0x3B));
    }
    return offset + length;
}

int CGifFrames::CountFrames() const
{
    int count = 0;
    // The condition only guards against an unparsed file; the loop itself ends through the break.
    for (qsizetype offset = m_firstBlock; m_firstBlock > 0;) {
        const qsizetype next = NextFrame(offset, nullptr);
        if (next < 0)
            break;
        ++count;
        offset = next;
    }
    return count;
}

std::vector<GIF_FRAME> CGifFrames::CutFrames() const
{
    std::vector<GIF_FRAME> frames;
    for (qsizetype offset = m_firstBlock; m_firstBlock > 0;) {
        GIF_FRAME frame;
        const qsizetype next = NextFrame(offset, &frame);
        if (next < 0)
            break;
        frames.push_back(std::move(frame));
        offset = next;
    }
    return frames;
}

int CGifFrames::WaitMs(int nDelay)
{
    // A delay of 4 waits 100 ms, but 5 waits 50 ms.
    return nDelay < 5 ? 100 : nDelay * 10;
}
