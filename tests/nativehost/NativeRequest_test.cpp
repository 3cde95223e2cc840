// How the host reads the add-on's request text and percent escapes, in process.
#include "nativehost/NativeBatch.h"
#include "nativehost/NativeMessage.h"
#include "nativehost/NativeRequest.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Both strings are UTF-8 bytes. They are turned into QString before the comparison, so the
// expected EF BF BD stands for the single character U+FFFD.
struct PercentCase
{
    const char *in;
    const char *out;
};

TEST(PercentDecode, DecodesOnlyWholeEscapes)
{
    const PercentCase cases[] = {
        {"a%20b", "a b"},
        {"%7C%7c", "||"},
        {"end%4", "end%4"},   // too short at the end: copied
        {"%zz%g1", "%zz%g1"}, // not hexadecimal
        {"ab%41", "abA"},     // an escape in the last three bytes is decoded
        {"%", "%"},
        {"cut%00here", "cut"},    // a decoded zero ends the name
        {"%C3%A9t%C3%A9", "été"}, // the bytes are read as UTF-8
        {"%E9", "\xEF\xBF\xBD"},  // a lone Latin-1 byte is not UTF-8
        {"\\u00e9", "\\u00e9"},   // JSON escapes stay as they are
    };
    for (const PercentCase &c : cases)
        EXPECT_EQ(PercentDecode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// For a download, requestText is the address, "||", then the file name with its extension. For a
// batch it is the raw data field, and for the other kinds it is empty.
struct RequestCase
{
    const char *text;
    NATIVE_REQUEST::Kind kind;
    const char *requestText;
};

TEST(NativeRequest, FieldsFollowTheirPositions)
{
    // The texts keep the outer quotes of the JSON string they arrive as. In the second case, title
    // A%20b%7Cc decodes to "A b|c", the space and the bar each become an underscore, and the
    // extension is added: A_b_c.zip. A missing title gives Unknow_File_Name and a missing
    // extension gives mp4, whereas an extension keyword that is present but unclosed leaves
    // nothing after the dot.
    const RequestCase cases[] = {
        {"\"type:ping||\"", NATIVE_REQUEST::Ping, ""},
        {"\"type:download||url:http://h/a.zip||title:A%20b%7Cc||extension:zip||\"", NATIVE_REQUEST::Download,
         "http://h/a.zip||A_b_c.zip"},
        {"\"type:download||url:http://h/v||\"", NATIVE_REQUEST::Download, "http://h/v||Unknow_File_Name.mp4"},
        {"\"type:download||url:http://h/v||title:clip||\"", NATIVE_REQUEST::Download, "http://h/v||clip.mp4"},
        // A keyword without its closing "||" gives an empty value.
        {"\"type:download||url:http://h/v||title:clip||extension:webm\"", NATIVE_REQUEST::Download,
         "http://h/v||clip."},
        // A title before the url is not seen: the search starts after the url.
        {"\"type:download||title:early||url:http://h/v||\"", NATIVE_REQUEST::Download,
         "http://h/v||Unknow_File_Name.mp4"},
        // Extra fields are ignored.
        {"\"type:download||referrer:x||url:http://h/v||cookie:c=1||title:t||extension:mkv||\"",
         NATIVE_REQUEST::Download, "http://h/v||t.mkv"},
        {"\"type:batchDownload||data:[1,2]||\"", NATIVE_REQUEST::BatchDownload, "[1,2]"},
        {"\"type:batchDownload||\"", NATIVE_REQUEST::BatchDownload, ""},
        {"", NATIVE_REQUEST::Ignored, ""},
        {"\"url:http://h/v||\"", NATIVE_REQUEST::Ignored, ""},
        {"\"type:upload||\"", NATIVE_REQUEST::Ignored, ""},
        {"\"type:download\"", NATIVE_REQUEST::Ignored, ""},     // no "||": no kind
        {"\"||type:download||\"", NATIVE_REQUEST::Ignored, ""}, // "||" before the kind
        {"\"type:Download||\"", NATIVE_REQUEST::Ignored, ""},   // kinds are case-sensitive
    };
    for (const RequestCase &c : cases) {
        const NATIVE_REQUEST request = NATIVE_REQUEST::Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(request.kind, c.kind) << c.text;
        EXPECT_EQ(request.RequestText, QString::fromUtf8(c.requestText)) << c.text;
    }
    // The short form is the whole text "ping" with its quotes. It has a check of its own because
    // it carries no type field for Parse to find.
    EXPECT_TRUE(NATIVE_REQUEST::IsBarePing(QStringLiteral("\"ping\"")));
    EXPECT_FALSE(NATIVE_REQUEST::IsBarePing(QStringLiteral("ping")));
}

TEST(NativeRequest, AZeroByteEndsTheFrameText)
{
    // The length 11 is 6 bytes of quoted ping, the zero and 4 bytes of junk. Without it QByteArray
    // would stop at the zero itself and the test would prove nothing.
    EXPECT_EQ(NATIVE_REQUEST::TextOfFrame(QByteArray("\"ping\"\0junk", 11)), QStringLiteral("\"ping\""));
    EXPECT_EQ(NATIVE_REQUEST::TextOfFrame(QByteArray("\"t\xC3\xA9\"")), QStringLiteral("\"té\""));
}

// One batch text and what RecordTexts should make of it. The skipped count is compared only when
// the text parses, so its value in the failing cases has no meaning.
struct BatchCase
{
    const char *data;
    bool parses;
    std::vector<QByteArray> texts;
    int skipped;
};

TEST(NativeBatch, OneTextPerUsableElementInOrder)
{
    // The address is 9 + 5000 = 5009 characters long. The element is otherwise complete, so its
    // length is the one reason left to skip it.
    const std::string longUrl = "http://h/" + std::string(5000, 'a');
    const std::string longElement = "{\"url\":\"" + longUrl + "\",\"type\":\"zip\",\"name\":\"n\"}";
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // The first case has backslashes before its quotes, as JSON carried inside a JSON string does;
    // size may be a string, a number or absent. Unlike the single download above, a decoded space
    // stays in the name and only the bar becomes an underscore. An outer object works like an
    // array, but its elements come in key order, so "a" precedes "b". In the mixed case three of
    // four elements are skipped: one without a name, a bare number, and one whose url is not a
    // string.
    const BatchCase cases[] = {
        {R"([{\"url\":\"http://h/1\",\"type\":\"mp4\",\"size\":\"1\",\"name\":\"one%20a\"},)"
         R"({\"url\":\"http://h/2\",\"type\":\"zip\",\"size\":2048,\"name\":\"t%7Cw\"}])",
         true,
         {"http://h/1||one a.mp4", "http://h/2||t_w.zip"},
         0},
        // Unescaped quotes parse too; a second escape stays (here: a JSON \n).
        {R"([{"url":"http://h/3","type":"txt","name":"x\\ny"}])", true, {"http://h/3||x\\ny.txt"}, 0},
        {R"({"b":{"url":"u2","type":"b","name":"n2"},"a":{"url":"u1","type":"a","name":"n1"}})",
         true,
         {"u1||n1.a", "u2||n2.b"},
         0},
        {"null", true, {}, 0},
        {"[]", true, {}, 0},
        {R"([{"url":"u","type":"t"},7,{"url":1,"type":"t","name":"n"},{"url":"ok","type":"t","name":"n"}])",
         true,
         {"ok||n.t"},
         3},
        {"[{\"url\":", false, {}, 0},
        {"not json", false, {}, 0},
        {"", false, {}, 0},
        {"[\"\xFF\"]", true, {}, 1}, // not UTF-8: read as U+FFFD, a string, not an element
    };
    for (const BatchCase &c : cases) {
        std::vector<QByteArray> texts;
        // Starts at -1, so a case that expects 0 passes only if the call really stored a count.
        int skipped = -1;
        QString why;
        EXPECT_EQ(CNativeBatch::RecordTexts(QString::fromUtf8(c.data), &texts, &skipped, &why), c.parses)
            << c.data;
        EXPECT_EQ(texts, c.texts) << c.data;
        if (c.parses) {
            EXPECT_EQ(skipped, c.skipped) << c.data;
        }
    }

    std::vector<QByteArray> texts;
    int skipped = 0;
    QString why;
    // An element that is too long does not fail the batch: the call still returns true and the
    // element is counted as skipped.
    EXPECT_TRUE(
        CNativeBatch::RecordTexts(QString::fromStdString("[" + longElement + "]"), &texts, &skipped, &why));
    EXPECT_TRUE(texts.empty()) << "a text the receiver would cut is refused";
    EXPECT_EQ(skipped, 1);
    EXPECT_TRUE(CNativeBatch::RecordTexts(QString::fromStdString(deep), &texts, &skipped, &why))
        << "deep nesting is dropped, not followed";
    EXPECT_TRUE(texts.empty());
}

TEST(NativeBatch, ABatchOverTheItemBoundIsRefusedWhole)
{
    // Builds a valid array of count small elements. The comma goes before every element but the
    // first, because JSON allows no trailing one.
    auto batchOf = [](qsizetype count) {
        QString text = QStringLiteral("[");
        for (qsizetype i = 0; i < count; ++i)
            text += QStringLiteral("%1{\"url\":\"http://h/%2\",\"type\":\"t\",\"name\":\"n\"}")
                        .arg(i == 0 ? "" : ",")
                        .arg(i);
        return text + QLatin1Char(']');
    };
    std::vector<QByteArray> texts;
    int skipped = 0;
    QString why;
    EXPECT_TRUE(CNativeBatch::RecordTexts(batchOf(CNativeBatch::kMaxItems), &texts, &skipped, &why));
    // Exactly kMaxItems is still accepted, so the bound is inclusive.
    EXPECT_EQ(qsizetype(texts.size()), CNativeBatch::kMaxItems);
    EXPECT_FALSE(CNativeBatch::RecordTexts(batchOf(CNativeBatch::kMaxItems + 1), &texts, &skipped, &why));
    // The vector still held kMaxItems texts from the call before, so this also shows that a
    // refused batch clears the output.
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(why.contains(QString::number(CNativeBatch::kMaxItems))) << why.toStdString();
}

// The reader on a pipe: what arrives, and where it stops.
NATIVE_MESSAGE::ReadResult ReadFromPipe(const QByteArray &input, QByteArray *bytes, QByteArray *rest)
{
    int fds[2];
    // No case below expects Failed, so a pipe that cannot be made shows up as a test failure.
    if (pipe(fds) != 0)
        return NATIVE_MESSAGE::ReadResult::Failed;
    // Small inputs only: the pipe holds them without a reader.
    EXPECT_EQ(write(fds[1], input.constData(), size_t(input.size())), input.size());
    // The write end must be closed before reading. Otherwise a cut frame, and the loop that drains
    // the rest, would wait for more bytes instead of seeing the end of input.
    close(fds[1]);
    const NATIVE_MESSAGE::ReadResult result = NATIVE_MESSAGE::Read(fds[0], bytes);
    char buffer[256];
    ssize_t got;
    rest->clear();
    // Collects what Read left in the pipe, which shows whether it took bytes beyond its own frame.
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        rest->append(buffer, got);
    close(fds[0]);
    return result;
}

TEST(NativeMessage, ReadsExactlyOneFrame)
{
    using R = NATIVE_MESSAGE::ReadResult;
    struct Case
    {
        QByteArray input;
        R result;
        QByteArray bytes;
        QByteArray rest;
    };
    // A frame is a four-byte length, lowest byte first, then that many bytes. The inputs hold
    // zeros, so their sizes are given: 14 is 4 + 6 + 4 for the prefix, the quoted ping and "more".
    // No byte at all is NoInput, but a cut prefix, or 5 bytes where 0x64 = 100 were announced, is
    // Truncated. A length over the limit is refused from the prefix alone, so the "x" behind it
    // stays unread.
    const Case cases[] = {
        {QByteArray("\x06\0\0\0\"ping\"more", 14), R::Message, "\"ping\"", "more"},
        {QByteArray("\0\0\0\0", 4), R::Message, "", ""},
        {QByteArray(), R::NoInput, "", ""},
        {QByteArray("\x06\0", 2), R::Truncated, "", ""},
        {QByteArray("\x64\0\0\0short", 9), R::Truncated, "", ""},
        {QByteArray("\x01\0\0\x04x", 5), R::TooLarge, "", "x"}, // 64 MiB + 1
        {QByteArray("\xFF\xFF\xFF\xFF", 4), R::TooLarge, "", ""},
    };
    for (const Case &c : cases) {
        QByteArray bytes;
        QByteArray rest;
        EXPECT_EQ(ReadFromPipe(c.input, &bytes, &rest), c.result) << c.input.toHex().constData();
        EXPECT_EQ(bytes, c.bytes) << c.input.toHex().constData();
        EXPECT_EQ(rest, c.rest) << c.input.toHex().constData();
    }
}

TEST(NativeMessage, RepliesAreFramedJsonStrings)
{
    // The length counts the two quotes: pong is 4 + 2 = 6, and the whole frame is 4 + 6 = 10
    // bytes.
    EXPECT_EQ(NATIVE_MESSAGE::ReplyFrame("pong"), QByteArray("\x06\0\0\0\"pong\"", 10));
    EXPECT_EQ(NATIVE_MESSAGE::ReplyFrame("successful"), QByteArray("\x0C\0\0\0\"successful\"", 16));
    EXPECT_EQ(NATIVE_MESSAGE::ReplyFrame("noinstalled"), QByteArray("\x0D\0\0\0\"noinstalled\"", 17));
    EXPECT_EQ(NATIVE_MESSAGE::ReplyFrame("runerror"), QByteArray("\x0A\0\0\0\"runerror\"", 14));
}

} // namespace
