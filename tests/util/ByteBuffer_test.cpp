#include "util/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
std::string Text(const CByteBuffer &b)
{
    return b.GetSize() ? std::string(reinterpret_cast<const char *>(b.GetData()), b.GetSize())
                       : std::string();
}
}

TEST(ByteBuffer, ConstructorsAndEmptyHasNoArray)
{
    CByteBuffer empty;
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.GetData(), nullptr);

    CByteBuffer zeros(4);
    EXPECT_EQ(Text(zeros), std::string(4, '\0'));

    CByteBuffer copy("abc", 3);
    CByteBuffer deep(copy);
    copy.GetData()[0] = 'x';
    EXPECT_EQ(Text(deep), "abc");

    CByteBuffer none(0u);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_TRUE(none == empty);
}

TEST(ByteBuffer, ResizeKeepsBytesAtSameSizeAndZeroesOtherwise)
{
    CByteBuffer b("abcd", 4);
    EXPECT_TRUE(b.Resize(4));
    EXPECT_EQ(Text(b), "abcd");
    EXPECT_TRUE(b.Resize(6));
    EXPECT_EQ(Text(b), std::string(6, '\0'));
    EXPECT_TRUE(b.Resize(0));
    EXPECT_EQ(b.GetData(), nullptr);
}

TEST(ByteBuffer, AssignRangeAndAliasing)
{
    CByteBuffer b;
    EXPECT_TRUE(b.AssignRange("abcdefg", 4, 3));
    EXPECT_EQ(Text(b), "efg");

    // A source inside the buffer itself, of another and of the same size.
    CByteBuffer self("abcdefg", 7);
    EXPECT_TRUE(self.AssignRange(self.GetData(), 2, 3));
    EXPECT_EQ(Text(self), "cde");
    EXPECT_TRUE(self.Assign(self.GetData(), 3));
    EXPECT_EQ(Text(self), "cde");

    // No source for a non-empty copy: a clear failure, not a crash.
    EXPECT_FALSE(self.Assign(nullptr, 5));
    EXPECT_EQ(self.GetSize(), 0u);
}

TEST(ByteBuffer, CopyAssignmentCompareAndConcat)
{
    CByteBuffer a("abc", 3), b("de", 2);
    a = a;
    EXPECT_EQ(Text(a), "abc");

    CByteBuffer c;
    c = a;
    EXPECT_TRUE(c == a);
    c.GetData()[2] = 'x';
    EXPECT_FALSE(c == a);
    EXPECT_FALSE(CByteBuffer("ab", 2) == CByteBuffer("abc", 3));

    CByteBuffer out("junk", 4);
    a.Concat(out, b);
    EXPECT_EQ(Text(out), "abcde");
    a.Concat(a, b);     // the output may be an operand
    EXPECT_EQ(Text(a), "abcde");
    CByteBuffer().Concat(out, CByteBuffer());
    EXPECT_EQ(out.GetSize(), 0u);

    CByteBuffer moved(std::move(a));
    EXPECT_EQ(Text(moved), "abcde");
    EXPECT_EQ(a.GetSize(), 0u);
    moved.Free();
    EXPECT_EQ(moved.GetData(), nullptr);
}
