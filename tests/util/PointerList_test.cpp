/*
 * Exercises a doubly linked list of untyped pointers through its two ends, by item and by node.
 * Make builds a list by appending, and Items reads one back by walking it in both directions, so a
 * test that compares contents checks the links and the count as well. The items are addresses of
 * file-level ints that the tests never read through, so address alone tells them apart.
 */
#include "util/PointerList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
int a, b, c, d;

std::vector<void *> Items(const CPointerList &list)
{
    std::vector<void *> items;
    for (auto *node = list.GetHeadNode(); node; node = node->pNext)
        items.push_back(node->pItem);
    // The backward links must tell the same story.
    std::vector<void *> backward;
    // Inserting at the front turns the tail-to-head walk back into head-to-tail order. A pPrev
    // left stale by a removal fails the comparison even when the pNext links are right.
    for (auto *node = list.GetTailNode(); node; node = node->pPrev)
        backward.insert(backward.begin(), node->pItem);
    EXPECT_EQ(items, backward);
    EXPECT_EQ(items.size(), list.GetCount());
    return items;
}

CPointerList Make(std::initializer_list<void *> items)
{
    CPointerList list;
    for (void *item : items)
        list.AddTail(item);
    return list;
}
} // namespace

TEST(PointerList, AddAndRemoveAtBothEnds)
{
    CPointerList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.RemoveHead(), nullptr);
    EXPECT_EQ(list.RemoveTail(), nullptr);

    list.AddTail(&b);
    list.AddHead(&a);
    list.AddTail(&c);
    EXPECT_EQ(Items(list), (std::vector<void *> {&a, &b, &c}));
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.RemoveTail(), &c);
    EXPECT_EQ(Items(list), (std::vector<void *> {&b}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadNode(), nullptr);
    EXPECT_EQ(list.GetTailNode(), nullptr);
}

TEST(PointerList, RemoveTakesOnlyTheFirstNodeOfAnItem)
{
    CPointerList list = Make({&a, &b, &a});
    EXPECT_EQ(list.Remove(&a), 1);
    EXPECT_EQ(Items(list), (std::vector<void *> {&b, &a}));
    EXPECT_EQ(list.Remove(&c), 0);
    EXPECT_EQ(Items(list), (std::vector<void *> {&b, &a}));
}

TEST(PointerList, RemoveAtEveryPosition)
{
    struct Case
    {
        const char *name;
        std::initializer_list<void *> start;
        // A negative value starts at the tail, and the stepping loop then runs zero times.
        // Position 2 of four items takes two steps from the head and lands on &c.
        int position; // 0 head, -1 tail, else that index
        std::vector<void *> left;
    };
    const Case cases[] = {
        {"only node", {&a}, 0, {}},
        {"head", {&a, &b, &c}, 0, {&b, &c}},
        {"tail", {&a, &b, &c}, -1, {&a, &b}},
        {"middle", {&a, &b, &c, &d}, 2, {&a, &b, &d}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        CPointerList list = Make(test.start);
        CPointerList::Node *node = test.position < 0 ? list.GetTailNode() : list.GetHeadNode();
        for (int i = 0; i < test.position; ++i)
            node = node->pNext;
        EXPECT_EQ(list.RemoveAt(node), 1);
        EXPECT_EQ(Items(list), test.left);
        // An emptied list must clear both end pointers, or they would still point at the removed
        // node. Otherwise the outer links of the ends must be null, because the walks in Items
        // stop on null.
        if (test.left.empty()) {
            EXPECT_EQ(list.GetHeadNode(), nullptr);
            EXPECT_EQ(list.GetTailNode(), nullptr);
        } else {
            EXPECT_EQ(list.GetHeadNode()->pPrev, nullptr);
            EXPECT_EQ(list.GetTailNode()->pNext, nullptr);
        }
    }

    CPointerList list = Make({&a, &b});
    EXPECT_EQ(list.RemoveAt(nullptr), 0);
    EXPECT_EQ(Items(list), (std::vector<void *> {&a, &b}));
}

TEST(PointerList, AssignmentCopiesItemsIntoNewNodes)
{
    CPointerList source = Make({&a, &b, &c});
    CPointerList target = Make({&d});
    target = source;
    EXPECT_EQ(Items(target), Items(source));
    EXPECT_NE(target.GetHeadNode(), source.GetHeadNode());
    // An assignment that emptied its target before reading the source would lose the items here.
    target = target;
    EXPECT_EQ(Items(target), (std::vector<void *> {&a, &b, &c}));
    CPointerList copy(source);
    // The source is emptied before the copy is read, so a copy sharing its nodes would fail.
    source.RemoveAll();
    EXPECT_EQ(Items(copy), (std::vector<void *> {&a, &b, &c}));
    EXPECT_EQ(copy.Find(&b), copy.GetHeadNode()->pNext);
    EXPECT_EQ(copy.Find(&d), nullptr);
}
