#pragma once

#include <QtGlobal>

// An owned block of bytes with its 32-bit size. Size 0 means no array at all;
// copies are deep. A failed allocation leaves the buffer empty, which callers
// see as a size of 0.
//
// Up to kInlineSize bytes live inside the buffer itself, with no allocation:
// tables keep millions of 4-byte numbers and 8-byte pointers in these. So the
// array of a small buffer moves with the buffer: GetData() of a buffer that is
// moved or copied over is not valid afterwards.
class CByteBuffer
{
public:
    static constexpr quint32 kInlineSize = 8;

    CByteBuffer() = default;
    explicit CByteBuffer(quint32 size);           // that many zero bytes
    CByteBuffer(const void *bytes, quint32 size); // a copy of the bytes
    CByteBuffer(const CByteBuffer &other);
    CByteBuffer(CByteBuffer &&other) noexcept;
    ~CByteBuffer() { Free(); }

    CByteBuffer &operator=(const CByteBuffer &other);
    CByteBuffer &operator=(CByteBuffer &&other) noexcept;
    // Equal sizes and equal bytes; two empty buffers are equal.
    bool operator==(const CByteBuffer &other) const;

    // Another size: the old bytes are dropped and the buffer holds that many
    // zeros. The same size keeps the bytes. False (and size 0) when the
    // allocation fails.
    bool Resize(quint32 size);
    // Resize, then copy `size` bytes. The source may lie inside this buffer.
    // False, and the buffer empty, when allocation fails or a non-empty copy
    // has no source.
    bool Assign(const void *bytes, quint32 size);
    // Assign from `source + offset`.
    bool AssignRange(const void *source, quint32 offset, quint32 size);
    // out = this buffer's bytes followed by `other`'s; empty when the total is
    // 0, above 4 GiB or the allocation fails. `out` may be either operand.
    void Concat(CByteBuffer &out, const CByteBuffer &other) const;

    quint32 GetSize() const { return m_nSize; }
    quint8 *GetData() { return m_nSize == 0 ? nullptr : IsInline() ? m_inline : m_pData; }
    const quint8 *GetData() const { return m_nSize == 0 ? nullptr : IsInline() ? m_inline : m_pData; }
    void Free();

private:
    bool IsInline() const { return m_nSize <= kInlineSize; }
    // Replaces the bytes by `data` (a heap array of `size` bytes, which it
    // takes; moved inline and freed when small enough).
    void Adopt(quint8 *data, quint32 size);
    // Moves the other buffer's bytes here; the other is left empty.
    void TakeFrom(CByteBuffer &other) noexcept;

    quint32 m_nSize = 0;
    union {
        quint8 *m_pData = nullptr; // more than kInlineSize bytes
        quint8 m_inline[kInlineSize];
    };
};
