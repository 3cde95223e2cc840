/*
 * Keeps a block of bytes either inside the object or in a heap array, with m_nSize alone deciding
 * which union member is live. Resize, Assign and Concat therefore release old storage through Free
 * while m_nSize still describes it, and only then set the new size. Results too large for the
 * inline bytes are built in a fresh array that Adopt takes over.
 */
#include "util/ByteBuffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace {
quint8 *AllocateZeroed(quint32 size)
{
    // The trailing () zero-fills the array. Null means size 0 or a failed allocation, so callers
    // rule out 0 first.
    return size ? new (std::nothrow) quint8[size]() : nullptr;
}
} // namespace

CByteBuffer::CByteBuffer(quint32 size)
{
    Resize(size);
}

CByteBuffer::CByteBuffer(const void *bytes, quint32 size)
{
    Assign(bytes, size);
}

CByteBuffer::CByteBuffer(const CByteBuffer &other)
{
    Assign(other.GetData(), other.m_nSize);
}

CByteBuffer::CByteBuffer(CByteBuffer &&other) noexcept
{
    TakeFrom(other);
}

CByteBuffer &CByteBuffer::operator=(const CByteBuffer &other)
{
    if (this != &other)
        Assign(other.GetData(), other.m_nSize);
    return *this;
}

CByteBuffer &CByteBuffer::operator=(CByteBuffer &&other) noexcept
{
    if (this != &other) {
        // Free must come first: TakeFrom overwrites m_nSize and the pointer without releasing
        // anything.
        Free();
        TakeFrom(other);
    }
    return *this;
}

void CByteBuffer::TakeFrom(CByteBuffer &other) noexcept
{
    m_nSize = std::exchange(other.m_nSize, 0);
    // m_nSize already holds the other's size, so IsInline tells here how the other stored its
    // bytes.
    if (IsInline())
        std::memcpy(m_inline, other.m_inline, kInlineSize);
    else
        m_pData = other.m_pData;
    other.m_pData = nullptr;
}

bool CByteBuffer::operator==(const CByteBuffer &other) const
{
    if (m_nSize != other.m_nSize)
        return false;
    return m_nSize == 0 || std::memcmp(GetData(), other.GetData(), m_nSize) == 0;
}

bool CByteBuffer::Resize(quint32 size)
{
    if (size == m_nSize)
        return true;
    if (size <= kInlineSize) {
        Free();
        m_nSize = size;
        return true; // Free left the inline bytes zero
    }
    quint8 *data = AllocateZeroed(size);
    if (!data) {
        Free();
        return false;
    }
    Adopt(data, size);
    return true;
}

bool CByteBuffer::Assign(const void *bytes, quint32 size)
{
    if (size && !bytes) {
        Free();
        return false;
    }
    // An equal size reuses the storage, so this path cannot fail.
    if (size == m_nSize) {
        // memmove: the source may be this very array.
        if (size)
            std::memmove(GetData(), bytes, size);
        return true;
    }
    if (size <= kInlineSize) {
        // Copy out before the old array goes: the source may lie in it.
        quint8 small[kInlineSize] = {};
        if (size)
            std::memcpy(small, bytes, size);
        Free();
        std::memcpy(m_inline, small, kInlineSize);
        m_nSize = size;
        return true;
    }
    // Allocate and copy before the old array goes: the source may lie in it.
    quint8 *data = AllocateZeroed(size);
    if (!data) {
        Free();
        return false;
    }
    std::memcpy(data, bytes, size);
    Adopt(data, size);
    return true;
}

bool CByteBuffer::AssignRange(const void *source, quint32 offset, quint32 size)
{
    if (size && !source) {
        Free();
        return false;
    }
    return Assign(size ? static_cast<const quint8 *>(source) + offset : nullptr, size);
}

void CByteBuffer::Concat(CByteBuffer &out, const CByteBuffer &other) const
{
    // Summed in 64 bits: in 32 bits 0xFFFFFFFF + 9 would wrap to 8, and the copies below would
    // overrun an 8-byte array.
    const quint64 total = quint64(m_nSize) + other.m_nSize;
    if (total == 0 || total > 0xFFFFFFFFu) {
        out.Free();
        return;
    }
    quint8 *data = AllocateZeroed(quint32(total));
    if (!data) {
        out.Free();
        return;
    }
    if (m_nSize)
        std::memcpy(data, GetData(), m_nSize);
    if (other.m_nSize)
        std::memcpy(data + m_nSize, other.GetData(), other.m_nSize);
    // Both operands have been read by now, so Adopt may free the old bytes of out even when it is
    // one of them.
    out.Adopt(data, quint32(total));
}

void CByteBuffer::Free()
{
    if (!IsInline())
        delete[] m_pData;
    // The pointer shares this storage and is cleared with it; Resize relies on the zeros for
    // inline sizes.
    std::memset(m_inline, 0, kInlineSize);
    m_nSize = 0;
}

void CByteBuffer::Adopt(quint8 *data, quint32 size)
{
    Free();
    // Concat can pass a small array: 3 + 4 bytes give 7, which are copied inline before the array
    // is deleted.
    if (size <= kInlineSize) {
        if (size)
            std::memcpy(m_inline, data, size);
        delete[] data;
    } else {
        m_pData = data;
    }
    m_nSize = size;
}
