/*
 * Checks CByteBuffer through its public calls: construction, resizing, assignment, comparison,
 * joining and moving. Text turns the contents into a string, so one comparison covers both bytes
 * and length. Two rules recur: an empty buffer returns a null array, and a moved-from buffer is
 * empty. The last test repeats the main operations over pairs of sizes on both sides of the
 * eight-byte line.
 */
#include "util/ByteBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {
std::string Text(const CByteBuffer &b)
{
    // The size is asked first so that the null array of an empty buffer never reaches std::string.
    // Passing the length keeps zero bytes inside the text.
    return b.GetSize() ? std::string(reinterpret_cast<const char *>(b.GetData()), b.GetSize())
                       : std::string();
}
} // namespace

TEST(ByteBuffer, ConstructorsAndEmptyHasNoArray)
{
    CByteBuffer empty;
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.GetData(), nullptr);

    CByteBuffer zeros(4);
    EXPECT_EQ(Text(zeros), std::string(4, '\0'));

    CByteBuffer copy("abc", 3);
    CByteBuffer deep(copy);
    // Changing the source after the copy shows that deep owns its bytes; a shared array would read
    // "xbc".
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
    // A change of size drops the old bytes: 4 to 6 gives six zeros, not "abcd" and two zeros.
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
    // The bytes must be taken before the buffer's own array is released or overwritten. Offset 2
    // and count 3 of "abcdefg" leave "cde".
    EXPECT_TRUE(self.AssignRange(self.GetData(), 2, 3));
    EXPECT_EQ(Text(self), "cde");
    EXPECT_TRUE(self.Assign(self.GetData(), 3));
    EXPECT_EQ(Text(self), "cde");

    // No source for a non-empty copy: a clear failure, not a crash.
    EXPECT_FALSE(self.Assign(nullptr, 5));
    // The failed call also empties the buffer, so the old "cde" is lost to the caller.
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
    a.Concat(a, b); // the output may be an operand
    EXPECT_EQ(Text(a), "abcde");
    CByteBuffer().Concat(out, CByteBuffer());
    EXPECT_EQ(out.GetSize(), 0u);

    CByteBuffer moved(std::move(a));
    EXPECT_EQ(Text(moved), "abcde");
    EXPECT_EQ(a.GetSize(), 0u);
    moved.Free();
    EXPECT_EQ(moved.GetData(), nullptr);
}

// Up to eight bytes live inside the buffer, more on the heap: every operation
// crossing that line in either direction keeps the bytes, also from a source
// inside the buffer itself.
TEST(ByteBuffer, SmallAndLargeBuffersBehaveAlike)
{
    const std::string text = "0123456789abcdefghij";
    for (quint32 from : {0u, 1u, 4u, 8u, 9u, 20u}) {
        for (quint32 to : {0u, 1u, 8u, 9u, 16u}) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            CByteBuffer b(text.data(), from);
            ASSERT_EQ(Text(b), text.substr(0, from));
            const quint32 n = std::min(from, to);
            // Taking the smaller size keeps the read inside the buffer; 20 -> 8 moves the bytes
            // from the heap to the inside. With from 0 the source is null and the count 0, which
            // must still succeed.
            EXPECT_TRUE(b.Assign(b.GetData(), n)); // a prefix of itself
            EXPECT_EQ(Text(b), text.substr(0, n));
            EXPECT_TRUE(b.Assign(text.data() + 1, to));
            EXPECT_EQ(Text(b), text.substr(1, to));

            CByteBuffer copy(b);
            CByteBuffer moved(std::move(b));
            EXPECT_EQ(b.GetSize(), 0u);
            EXPECT_EQ(b.GetData(), nullptr);
            EXPECT_TRUE(moved == copy);
            CByteBuffer target(text.data(), from);
            target = std::move(moved);
            EXPECT_EQ(Text(target), text.substr(1, to));
            EXPECT_TRUE(target.Resize(from));
            // At this point target holds to bytes. Only an equal size keeps them: for 8 -> 9 the
            // resize from 9 to 8 leaves eight zeros.
            EXPECT_EQ(Text(target), from == to ? text.substr(1, to) : std::string(from, '\0'));

            CByteBuffer joined;
            CByteBuffer(text.data(), from).Concat(joined, CByteBuffer(text.data(), to));
            EXPECT_EQ(Text(joined), text.substr(0, from) + text.substr(0, to));
        }
    }
}
