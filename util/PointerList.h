#pragma once

#include <QtGlobal>

// A doubly linked list of untyped pointers that it does not own. Nodes are
// stable handles: an owner may keep one and later unlink it with RemoveAt in
// constant time. The list takes no lock; its owner guards it.
class CPointerList
{
public:
    struct Node
    {
        void *pItem;
        Node *pPrev;
        Node *pNext;
    };

    CPointerList() = default;
    CPointerList(const CPointerList &other);
    ~CPointerList() { RemoveAll(); }
    // Replaces the nodes by new ones holding the other list's items in order.
    CPointerList &operator=(const CPointerList &other);

    int AddTail(void *item); // 1, or 0 when no node could be allocated
    int AddHead(void *item);
    void *RemoveHead(); // the item, null when empty
    void *RemoveTail();
    // Unlinks the first node that holds the item; 1 when found.
    int Remove(void *item);
    // Unlinks and frees `node`, which must belong to this list (it is not
    // searched for); the item is left alone. 0 for a null node.
    int RemoveAt(Node *node);
    void RemoveAll(); // frees every node, never the items

    bool IsEmpty() const { return m_nCount == 0; }
    quint32 GetCount() const { return m_nCount; }
    // Walks go from GetHeadNode() along pNext until null.
    Node *GetHeadNode() const { return m_pHead; }
    Node *GetTailNode() const { return m_pTail; }
    Node *Find(const void *item) const; // first node holding the item

private:
    Node *m_pHead = nullptr;
    Node *m_pTail = nullptr;
    quint32 m_nCount = 0;
};
