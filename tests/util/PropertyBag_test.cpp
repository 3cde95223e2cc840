/*
 * Checks a keyed store of byte values and its serialised form, in which an entry is a u32 key
 * length K, the key with its zero byte, a u32 value length V and the value. Saved turns a bag into
 * plain bytes, so two bags are compared by what they would write, including the order of entries.
 * Several tests go round from setters to bytes to a parsed bag and back, since parsed entries and
 * set entries are stored differently.
 */
#include "util/PropertyBag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Saved(CPropertyBag &bag)
{
    CByteBuffer out;
    EXPECT_TRUE(bag.Save(out));
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// Key "A" with the u32 7.
const Bytes kExample = {0x02, 0, 0, 0, 'A', 0, 0x04, 0, 0, 0, 0x07, 0, 0, 0};

} // namespace

TEST(PropertyBag, ExampleEntrySerialisesAndParsesBack)
{
    CPropertyBag bag;
    ASSERT_TRUE(bag.AddDword(QStringLiteral("A"), 7));
    EXPECT_EQ(Saved(bag), kExample);
    // 4 bytes for K, 2 for "A" and its zero, 4 for V and 4 for the value make 14. K and V count
    // the bytes that follow them, not themselves.
    EXPECT_EQ(bag.GetSize(), 14u);

    CPropertyBag parsed;
    ASSERT_TRUE(parsed.Load(kExample.data(), uint32_t(kExample.size())));
    EXPECT_EQ(parsed.GetLength(QStringLiteral("A")), 4u);
    const uint8_t *pValue = parsed.GetValue(QStringLiteral("a"));
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue[0], 7);
}

TEST(PropertyBag, TypedSettersWriteLittleEndianAndUtf8)
{
    CPropertyBag bag;
    ASSERT_TRUE(bag.SetDword(QStringLiteral("d"), 0x01020304));
    ASSERT_TRUE(bag.SetQword(QStringLiteral("q"), 0x0102030405060708ull));
    // U+00E9 takes two bytes in UTF-8 and the stored zero byte counts too, so V is 3.
    ASSERT_TRUE(bag.SetString(QStringLiteral("s"), QStringLiteral("\u00e9")));
    ASSERT_TRUE(bag.SetString(QStringLiteral("empty"), QString()));
    const uint8_t raw[] = {9, 8};
    ASSERT_TRUE(bag.SetBytes(QStringLiteral("b"), raw, 2));

    struct Case
    {
        const char *key;
        Bytes value;
    } cases[] = {
        {"d", {4, 3, 2, 1}},    {"q", {8, 7, 6, 5, 4, 3, 2, 1}},
        {"s", {0xc3, 0xa9, 0}}, {"empty", {0}}, // the zero byte alone: V = 1
        {"b", {9, 8}},
    };
    for (const Case &c : cases) {
        uint32_t nLength = 0;
        const uint8_t *p = bag.Get(nLength, QString::fromLatin1(c.key));
        ASSERT_NE(p, nullptr) << c.key;
        EXPECT_EQ(Bytes(p, p + nLength), c.value) << c.key;
    }
}

TEST(PropertyBag, KeysCompareWithoutCaseUnlessAsked)
{
    CPropertyBag bag;
    ASSERT_TRUE(bag.SetDword(QStringLiteral("URLID"), 42));
    EXPECT_EQ(bag.GetLength(QStringLiteral("urlid")), 4u);
    EXPECT_FALSE(bag.AddDword(QStringLiteral("UrlId"), 1)) << "the key is present in another case";

    // The flag takes effect on entries already in the bag: the key was stored before the change,
    // and now only its exact spelling finds it.
    bag.m_bCaseSensitive = 1;
    EXPECT_EQ(bag.GetLength(QStringLiteral("urlid")), 0u);
    EXPECT_EQ(bag.GetLength(QStringLiteral("URLID")), 4u);
}

TEST(PropertyBag, AddRefusesPresentKeyAndKeepsValue)
{
    CPropertyBag bag;
    ASSERT_TRUE(bag.AddDword(QStringLiteral("k"), 1));
    EXPECT_FALSE(bag.AddDword(QStringLiteral("k"), 2));
    EXPECT_EQ(bag.GetCount(), 1u);
    EXPECT_EQ(bag.GetValue(QStringLiteral("k"))[0], 1);

    // Replace is the counterpart of Add: it needs the key to be present, where Add needs it to be
    // absent.
    CByteBuffer value(2);
    EXPECT_FALSE(bag.Replace(QStringLiteral("absent"), value));
}

TEST(PropertyBag, SetOfOtherLengthChangesSizeByDifference)
{
    CPropertyBag bag;
    ASSERT_TRUE(bag.SetString(QStringLiteral("name"), QStringLiteral("abc")));
    ASSERT_TRUE(bag.SetDword(QStringLiteral("n"), 5));
    const uint32_t nBefore = bag.GetSize();
    ASSERT_TRUE(bag.SetString(QStringLiteral("name"), QStringLiteral("abcdefg")));
    // "abc" with its zero is 4 bytes and "abcdefg" with its zero is 8. Key and length fields stay
    // as they are, so the total grows by 4.
    EXPECT_EQ(bag.GetSize(), nBefore + 4);
    EXPECT_EQ(bag.GetCount(), 2u);
    EXPECT_EQ(bag.GetLength(QStringLiteral("name")), 8u);
}

TEST(PropertyBag, ReplaceOfParsedEntryIsSavedLikeAFreshBag)
{
    // Entries of a parsed bag live in its blob. A replacement of the same size is
    // written into the blob; one of another size moves out of it. Either way the
    // saved form must carry the new value.
    CPropertyBag fresh;
    fresh.SetDword(QStringLiteral("a"), 1);
    fresh.SetString(QStringLiteral("b"), QStringLiteral("xy"));
    fresh.SetDword(QStringLiteral("c"), 3);
    const Bytes original = Saved(fresh);

    CPropertyBag bag;
    ASSERT_TRUE(bag.Load(original.data(), uint32_t(original.size())));
    // The parsed key is "a", but the expected bag is built with "A": a replacement also takes over
    // the spelling of the new key, while the entry keeps its place in the order.
    ASSERT_TRUE(bag.SetDword(QStringLiteral("A"), 2));                         // same size
    ASSERT_TRUE(bag.SetString(QStringLiteral("b"), QStringLiteral("longer"))); // other size
    const Bytes saved = Saved(bag);

    CPropertyBag expected;
    expected.SetDword(QStringLiteral("A"), 2);
    expected.SetString(QStringLiteral("b"), QStringLiteral("longer"));
    expected.SetDword(QStringLiteral("c"), 3);
    EXPECT_EQ(saved, Saved(expected));

    // And once more after the bag was packed again.
    ASSERT_TRUE(bag.SetString(QStringLiteral("b"), QStringLiteral("xy")));
    // "b" is back at "xy", the value it has had in fresh all along, so only the first entry needs
    // to be brought up to date.
    fresh.SetDword(QStringLiteral("A"), 2);
    EXPECT_EQ(Saved(bag), Saved(fresh));
}

TEST(PropertyBag, EmptyValuesAndEmptyBag)
{
    CPropertyBag bag;
    CByteBuffer out(3);
    EXPECT_TRUE(bag.Save(out));
    EXPECT_EQ(out.GetSize(), 0u);
    EXPECT_EQ(bag.GetData(), nullptr);

    // An entry may hold no bytes at all. GetValue and GetBuffer then give the same answer as for a
    // missing key, whereas Get returns a non-null pointer with length 0.
    ASSERT_TRUE(bag.SetBytes(QStringLiteral("nothing"), nullptr, 0));
    CByteBuffer value(1);
    EXPECT_FALSE(bag.GetBuffer(value, QStringLiteral("nothing")));
    EXPECT_EQ(value.GetSize(), 1u) << "a failed GetBuffer leaves the buffer untouched";
    EXPECT_EQ(bag.GetValue(QStringLiteral("nothing")), nullptr);
    uint32_t nLength = 99;
    EXPECT_NE(bag.Get(nLength, QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(nLength, 0u);
}

TEST(PropertyBag, ParseRefusesMalformedInputAndKeepsContent)
{
    // The damage follows a sound entry, so the parser has already accepted something when it
    // fails. None of that may show up in the bag.
    auto withTail = [](Bytes tail) {
        Bytes b = kExample;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Lengths of 0xFFFFFFFF catch bounds checks that add in 32 bits: 4 + 0xFFFFFFFF wraps to 3,
    // which looks in range. Four trailing zero bytes are a complete K = 0 with no room left for V,
    // and seven leave V one byte short.
    struct Case
    {
        const char *name;
        Bytes input;
    } cases[] = {
        {"13 of 14 bytes", Bytes(kExample.begin(), kExample.end() - 1)},
        {"K = 0xFFFFFFFF", {0xff, 0xff, 0xff, 0xff, 'A', 0, 4, 0, 0, 0, 7, 0, 0, 0}},
        {"K past the end", {0x10, 0, 0, 0, 'A', 0}},
        {"no room for V", {0x02, 0, 0, 0, 'A', 0, 4, 0}},
        {"V past the end", {0x02, 0, 0, 0, 'A', 0, 5, 0, 0, 0, 7, 0, 0, 0}},
        {"V = 0xFFFFFFFF", {0x02, 0, 0, 0, 'A', 0, 0xff, 0xff, 0xff, 0xff, 7, 0, 0, 0}},
        {"trailing 1 byte", withTail({0})},
        {"trailing 3 bytes", withTail({1, 2, 3})},
        {"trailing 4 zero bytes", withTail({0, 0, 0, 0})},
        {"trailing 7 zero bytes", withTail({0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case &c : cases) {
        CPropertyBag bag;
        ASSERT_TRUE(bag.SetDword(QStringLiteral("old"), 1));
        EXPECT_FALSE(bag.Load(c.input.data(), uint32_t(c.input.size()))) << c.name;
        EXPECT_EQ(bag.GetCount(), 1u) << c.name;
        EXPECT_EQ(bag.GetLength(QStringLiteral("old")), 4u) << c.name;
    }
}

TEST(PropertyBag, ParseAcceptsEmptyKeysAndDuplicatesAndEmptiesOnZeroLength)
{
    // K = 0 is well formed; duplicate keys from a file are kept, lookups see the first.
    const Bytes input = {0, 0, 0, 0, 1, 0, 0, 0, 9,   2, 0, 0, 0, 'k', 0, 1,
                         0, 0, 0, 1, 2, 0, 0, 0, 'K', 0, 1, 0, 0, 0,   2};
    CPropertyBag bag;
    ASSERT_TRUE(bag.Load(input.data(), uint32_t(input.size())));
    // The input is three entries of 9, 11 and 11 bytes. "k" and "K" match without regard to case,
    // yet both are counted and both are written back by the save below.
    EXPECT_EQ(bag.GetCount(), 3u);
    EXPECT_EQ(bag.GetValue(QString())[0], 9);
    EXPECT_EQ(bag.GetValue(QStringLiteral("k"))[0], 1);
    EXPECT_EQ(Saved(bag), input);

    // A length of 0 is a valid empty bag, so unlike malformed input it succeeds and drops the old
    // content.
    ASSERT_TRUE(bag.Load(input.data(), 0));
    EXPECT_EQ(bag.GetCount(), 0u);
    EXPECT_EQ(bag.GetSize(), 0u);
}

TEST(PropertyBag, CopiesAreDeep)
{
    CPropertyBag bag;
    bag.SetString(QStringLiteral("s"), QStringLiteral("one"));
    bag.SetDword(QStringLiteral("d"), 1);
    CPropertyBag copy(bag);
    bag.SetString(QStringLiteral("s"), QStringLiteral("changed"));
    // "one" and its zero make 4 bytes; a copy sharing storage with bag would report 8 for
    // "changed".
    EXPECT_EQ(copy.GetLength(QStringLiteral("s")), 4u);
    CPropertyBag assigned;
    assigned = bag;
    EXPECT_EQ(Saved(assigned), Saved(bag));
}
