#include "util/ByteBuffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace {
quint8 *AllocateZeroed(quint32 size)
{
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
    Assign(other.m_pData, other.m_nSize);
}

CByteBuffer::CByteBuffer(CByteBuffer &&other) noexcept
    : m_nSize(std::exchange(other.m_nSize, 0))
    , m_pData(std::exchange(other.m_pData, nullptr))
{
}

CByteBuffer &CByteBuffer::operator=(const CByteBuffer &other)
{
    if (this != &other)
        Assign(other.m_pData, other.m_nSize);
    return *this;
}

CByteBuffer &CByteBuffer::operator=(CByteBuffer &&other) noexcept
{
    if (this != &other) {
        Free();
        m_nSize = std::exchange(other.m_nSize, 0);
        m_pData = std::exchange(other.m_pData, nullptr);
    }
    return *this;
}

bool CByteBuffer::operator==(const CByteBuffer &other) const
{
    if (m_nSize != other.m_nSize)
        return false;
    return m_nSize == 0 || std::memcmp(m_pData, other.m_pData, m_nSize) == 0;
}

bool CByteBuffer::Resize(quint32 size)
{
    if (size == m_nSize)
        return true;
    quint8 *data = AllocateZeroed(size);
    if (size && !data) {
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
    if (size == m_nSize) {
        // memmove: the source may be this very array.
        if (size)
            std::memmove(m_pData, bytes, size);
        return true;
    }
    // Allocate and copy before the old array goes: the source may lie in it.
    quint8 *data = AllocateZeroed(size);
    if (size && !data) {
        Free();
        return false;
    }
    if (size)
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
        std::memcpy(data, m_pData, m_nSize);
    if (other.m_nSize)
        std::memcpy(data + m_nSize, other.m_pData, other.m_nSize);
    out.Adopt(data, quint32(total));
}

void CByteBuffer::Free()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_nSize = 0;
}

void CByteBuffer::Adopt(quint8 *data, quint32 size)
{
    delete[] m_pData;
    m_pData = data;
    m_nSize = data ? size : 0;
}
