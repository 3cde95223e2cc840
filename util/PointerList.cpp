/*
 * Keeps the links, both end pointers and the count in step. Nodes enter only at the ends, and the
 * single removals all go through RemoveAt, which unlinks and frees. Copying appends the other
 * list's items to fresh nodes, so two lists share items but never nodes.
 */
#include "util/PointerList.h"

#include <new>

// The member initialisers have already emptied this list, so the assignment's RemoveAll finds
// nothing to free.
CPointerList::CPointerList(const CPointerList &other)
{
    *this = other;
}

CPointerList &CPointerList::operator=(const CPointerList &other)
{
    // Otherwise RemoveAll would free the very nodes about to be copied.
    if (this == &other)
        return *this;
    RemoveAll();
    for (Node *node = other.m_pHead; node; node = node->pNext) {
        if (!AddTail(node->pItem))
            break;
    }
    return *this;
}

int CPointerList::AddTail(void *item)
{
    Node *node = new (std::nothrow) Node {item, m_pTail, nullptr};
    if (!node)
        return 0;
    if (m_pTail)
        m_pTail->pNext = node;
    else
        m_pHead = node;
    m_pTail = node;
    ++m_nCount;
    return 1;
}

int CPointerList::AddHead(void *item)
{
    Node *node = new (std::nothrow) Node {item, nullptr, m_pHead};
    if (!node)
        return 0;
    if (m_pHead)
        m_pHead->pPrev = node;
    else
        m_pTail = node;
    m_pHead = node;
    ++m_nCount;
    return 1;
}

void *CPointerList::RemoveHead()
{
    if (!m_pHead)
        return nullptr;
    // Taken first, since RemoveAt frees the node.
    void *item = m_pHead->pItem;
    RemoveAt(m_pHead);
    return item;
}

void *CPointerList::RemoveTail()
{
    if (!m_pTail)
        return nullptr;
    void *item = m_pTail->pItem;
    RemoveAt(m_pTail);
    return item;
}

int CPointerList::Remove(void *item)
{
    // For an item not listed, Find gives null and RemoveAt returns 0.
    return RemoveAt(Find(item));
}

int CPointerList::RemoveAt(Node *node)
{
    if (!node)
        return 0;
    // A missing neighbour marks an end of the list; removing the sole node nulls both ends.
    if (node->pPrev)
        node->pPrev->pNext = node->pNext;
    else
        m_pHead = node->pNext;
    if (node->pNext)
        node->pNext->pPrev = node->pPrev;
    else
        m_pTail = node->pPrev;
    delete node;
    --m_nCount;
    return 1;
}

void CPointerList::RemoveAll()
{
    Node *node = m_pHead;
    while (node) {
        Node *next = node->pNext;
        delete node;
        node = next;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
}

CPointerList::Node *CPointerList::Find(const void *item) const
{
    for (Node *node = m_pHead; node; node = node->pNext) {
        if (node->pItem == item)
            return node;
    }
    return nullptr;
}
