#pragma once

#include <QtGlobal>

// An owned block of bytes with its 32-bit size. Size 0 means no array at all;
// copies are deep. A failed allocation leaves the buffer empty, which callers
// see as a size of 0.
class CByteBuffer
{
public:
    CByteBuffer() = default;
    explicit CByteBuffer(quint32 size);                 // that many zero bytes
    CByteBuffer(const void *bytes, quint32 size);       // a copy of the bytes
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
    quint8 *GetData() { return m_pData; }
    const quint8 *GetData() const { return m_pData; }
    void Free();

private:
    void Adopt(quint8 *data, quint32 size);

    quint32 m_nSize = 0;
    quint8 *m_pData = nullptr;
};
