/*
 * Checks the batch download logic without a window, from template text to stored downloads.
 * FillURLList turns an address template with runs of '#' and a RANGE into rows, and FillNewNames
 * then lays file names over those same rows, so the URL rows have to be filled first.
 * AddBatchDownloads takes the checked rows and the BATCH_OPTIONS and passes the resulting items to
 * an IBatchAddTarget. FakeTarget plays that part here: it answers with preset results and records
 * what it is asked to queue, select or show.
 */
#include "dialogs/batch/BatchAddTarget.h"
#include "dialogs/batch/BatchModel.h"
#include "store/DownloadStore.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using COUNTING = CBatchModel::COUNTING;
constexpr COUNTING N = CBatchModel::COUNT_NUMBERS;
constexpr COUNTING L = CBatchModel::COUNT_LETTERS;

CBatchModel::RANGE Range(COUNTING mode, const char *start, const char *end)
{
    return {mode, QString::fromUtf8(start), QString::fromUtf8(end)};
}

QStringList Urls(const CBatchModel &model)
{
    QStringList out;
    for (int row = 0; row < model.RowCount(); ++row)
        out << model.Url(row);
    return out;
}

QStringList Names(const CBatchModel &model)
{
    QStringList out;
    for (int row = 0; row < model.RowCount(); ++row)
        out << model.NewName(row);
    return out;
}

// Letters count in base 26 with 'a' as zero, so leading a's add nothing: "ba" is 1*26+0 = 26 and
// "zz" is 25*26+25 = 675. Blanks around the text are ignored and empty text reads as 0. A capital
// or a digit makes the result false, yet the value still holds what the lower-case letters give:
// "Bc" yields 2.
TEST(BatchLetters, ConvertBothWays)
{
    struct Case
    {
        const char *text;
        int32_t value;
        bool ok;
    } const cases[] = {
        {"a", 0, true},   {"aa", 0, true},   {"aaa", 0, true},   {"b", 1, true},
        {"ba", 26, true}, {"zz", 675, true}, {"baa", 676, true}, {"", 0, true},
        {" c ", 2, true}, {"aB", 0, false},  {"Bc", 2, false},   {"1b", 1, false},
    };
    for (const Case &c : cases) {
        // Starts at a value no case expects, so a conversion that leaves it unset fails the check,
        // also where the result is false.
        int32_t value = -1;
        EXPECT_EQ(LettersToNumber(QString::fromUtf8(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    const std::pair<int32_t, const char *> back[] = {{0, "a"},
                                                     {25, "z"},
                                                     {26, "ba"},
                                                     {675, "zz"},
                                                     {676, "baa"}};
    for (const auto &[value, text] : back) {
        QString out;
        NumberToLetters(value, out);
        EXPECT_EQ(out, QString::fromUtf8(text)) << value;
    }
}

TEST(BatchFields, PadWithoutCutting)
{
    EXPECT_EQ(CBatchModel::UrlField(7, 3, N), QStringLiteral("007"));
    // An address field pads the whole text, sign included, to the width: "-5" becomes "0-5". A
    // rename field pads the digits alone and puts the sign in front, so it comes out one character
    // wider.
    EXPECT_EQ(CBatchModel::UrlField(-5, 3, N), QStringLiteral("0-5"));
    EXPECT_EQ(CBatchModel::RenameField(-5, 3, N), QStringLiteral("-005"));
    EXPECT_EQ(CBatchModel::RenameField(7, 3, N), QStringLiteral("007"));
    // Letters are padded with 'a', their zero, just as numbers are padded with '0'.
    EXPECT_EQ(CBatchModel::UrlField(1, 3, L), QStringLiteral("aab"));
    EXPECT_EQ(CBatchModel::UrlField(12345, 2, N), QStringLiteral("12345"));
    // Reading skips leading blanks, accepts a sign and stops at the first character that is no
    // digit; without digits the counter is 0.
    EXPECT_EQ(CBatchModel::ReadCounter(QStringLiteral("  -12x"), N), -12);
    EXPECT_EQ(CBatchModel::ReadCounter(QStringLiteral("x"), N), 0);
}

TEST(BatchModel, SchemeAnywhereInTheTemplate)
{
    EXPECT_FALSE(CBatchModel::HasDownloadScheme(QStringLiteral("example.com/#.zip")));
    // The scheme may stand inside a query and in any letter case; a bare host name does not count.
    EXPECT_TRUE(CBatchModel::HasDownloadScheme(QStringLiteral("x?u=http://h/#")));
    EXPECT_TRUE(CBatchModel::HasDownloadScheme(QStringLiteral("FTP://h/#")));
}

TEST(BatchRuns, FirstFiveHundredTwelveCount)
{
    std::vector<HASH_RUN> runs;
    EXPECT_EQ(CBatchModel::FindHashRuns(QStringLiteral("abc"), runs), 0);
    EXPECT_EQ(CBatchModel::FindHashRuns(QStringLiteral("a##b#"), runs), 2);
    // Both ends of a run are zero-based and inclusive: in "a##b#" the first run covers 1 to 2, and
    // a single '#' has first equal to last.
    EXPECT_EQ(runs[0].first, 1);
    EXPECT_EQ(runs[0].last, 2);
    EXPECT_EQ(runs[1].first, 4);
    EXPECT_EQ(runs[1].last, 4);

    // 513 runs: the last stays literal in every address.
    QString text = QStringLiteral("http://h/");
    for (int i = 0; i < 513; ++i)
        text += QStringLiteral("#-");
    EXPECT_EQ(CBatchModel::FindHashRuns(text, runs), 512);
    CBatchModel model;
    model.FillURLList(text, Range(N, "3", "3"));
    ASSERT_EQ(model.RowCount(), 1);
    EXPECT_TRUE(model.Url(0).endsWith(QStringLiteral("3-#-")));
    // Each run is one '#' wide and the host holds no 3, so the number of 3s equals the number of
    // runs replaced.
    EXPECT_EQ(model.Url(0).count(QLatin1Char('3')), 512);
}

// The range includes both ends, and letters are counted by value: "z" to "ba" is 25 to 26, two
// rows. The width comes from the run of '#' and not from the typed bounds, so "aaa" to "b" gives
// "a" and "b" for a single '#'. A template without '#' or an end below the start gives no rows,
// and blanks in the address stay as typed.
TEST(BatchUrls, ExpandTheRange)
{
    struct Case
    {
        const char *tmpl;
        CBatchModel::RANGE range;
        QStringList urls;
    } const cases[] = {
        {"http://h/img##.jpg",
         Range(N, "1", "3"),
         {"http://h/img01.jpg", "http://h/img02.jpg", "http://h/img03.jpg"}},
        {"http://h/f#.txt", Range(N, "9", "11"), {"http://h/f9.txt", "http://h/f10.txt", "http://h/f11.txt"}},
        {"http://h/#/##.png", Range(N, "3", "3"), {"http://h/3/03.png"}},
        {"http://h/x###.bin",
         Range(L, "a", "c"),
         {"http://h/xaaa.bin", "http://h/xaab.bin", "http://h/xaac.bin"}},
        {"http://h/x###.bin", Range(L, "z", "ba"), {"http://h/xaaz.bin", "http://h/xaba.bin"}},
        {"http://h/my file #.txt", Range(N, "1", "2"), {"http://h/my file 1.txt", "http://h/my file 2.txt"}},
        {"http://h/none.txt", Range(N, "1", "3"), {}},
        {"http://h/#.txt", Range(N, "5", "2"), {}},
        {"http://h/#.txt", Range(L, "aaa", "b"), {"http://h/a.txt", "http://h/b.txt"}},
    };
    for (const Case &c : cases) {
        CBatchModel model;
        model.FillURLList(QString::fromUtf8(c.tmpl), c.range);
        EXPECT_EQ(Urls(model), c.urls) << c.tmpl;
    }
}

TEST(BatchNames, RenameFollowsTheUrlRows)
{
    CBatchModel model;
    bool changed = false;
    model.FillURLList(QStringLiteral("http://h/a#.jpg"), Range(N, "1", "3"), &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(model.RenameTemplate(), QStringLiteral("a#.jpg"));
    // The size is end minus start, 3-1 = 2, one less than the number of rows. The rename end is
    // the rename start plus this size, hence 10+2 = 12 below.
    EXPECT_EQ(model.RangeSize(), 2);

    model.FillNewNames(QStringLiteral("photo-###.jpg"), N, QStringLiteral("10"));
    EXPECT_EQ(model.RenameEnd(), QStringLiteral("12"));
    EXPECT_EQ(Names(model), (QStringList {"photo-010.jpg", "photo-011.jpg", "photo-012.jpg"}));
    EXPECT_EQ(model.TargetName(1), QStringLiteral("photo-011.jpg"));

    model.FillNewNames(QStringLiteral("y-#"), L, QStringLiteral("y"));
    // In letters 'y' is 24, and 24+2 = 26 is written "ba".
    EXPECT_EQ(model.RenameEnd(), QStringLiteral("ba"));
    EXPECT_EQ(Names(model), (QStringList {"y-y", "y-z", "y-ba"}));

    // Without a counter field there is no new name: the address's name is used.
    model.FillNewNames(QStringLiteral("plain.jpg"), N, QStringLiteral("1"));
    EXPECT_EQ(Names(model), (QStringList {"", "", ""}));
    EXPECT_EQ(model.TargetName(2), QStringLiteral("a3.jpg"));

    // A wider URL range moves the end; a new file-name part replaces the rename template.
    model.FillNewNames(QStringLiteral("n#"), N, QStringLiteral("1"));
    model.FillURLList(QStringLiteral("http://h/a#.jpg"), Range(N, "1", "5"), &changed);
    // The flag follows the file-name part of the address, still a#.jpg, although the new names now
    // come from "n#". The end moves to 1+4 = 5.
    EXPECT_FALSE(changed);
    EXPECT_EQ(model.RenameEnd(), QStringLiteral("5"));
    model.FillURLList(QStringLiteral("http://h/b#.png"), Range(N, "1", "5"), &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(model.RenameTemplate(), QStringLiteral("b#.png"));
    // A change of letter case alone is not a new template.
    model.FillURLList(QStringLiteral("http://h/B#.PNG"), Range(N, "1", "5"), &changed);
    EXPECT_FALSE(changed);
    // The rows keep the spelling of the earlier fill.
    EXPECT_EQ(model.Url(0), QStringLiteral("http://h/b1.png"));
}

// The limit of 512 runs holds for addresses only: all 600 runs of a rename template are filled.
TEST(BatchNames, NumbersFillEveryRun)
{
    CBatchModel model;
    model.FillURLList(QStringLiteral("http://h/#"), Range(N, "1", "1"));
    QString tmpl;
    for (int i = 0; i < 600; ++i)
        tmpl += QStringLiteral("#.");
    model.FillNewNames(tmpl, N, QStringLiteral("4"));
    EXPECT_FALSE(model.NewName(0).contains(QLatin1Char('#')));
}

// A store and a list that record what the batch did.
class FakeTarget : public IBatchAddTarget
{
public:
    std::vector<uint32_t> resultFor; // by position; ADD_OK when missing
    std::vector<DOWNLOAD_ITEM> added;
    std::vector<uint32_t> queued;
    std::vector<int> selected;
    std::vector<uint32_t> statusShown;
    std::vector<unsigned int> messages;
    // AddItems leaves this count alone, so a selected new row shows up as 7, the index just past
    // seven existing rows.
    int listRows = 7;

    // Appends one id and one result per item, in the order of the items, so the lists can be
    // matched by position. An item that already exists gets an id but is not recorded as added; a
    // failed one gets id 0.
    void AddItems(const std::vector<DOWNLOAD_ITEM> &items, std::vector<uint32_t> &ids,
                  std::vector<uint32_t> &results) override
    {
        for (size_t i = 0; i < items.size(); ++i) {
            const uint32_t result = i < resultFor.size() ? resultFor[i] : uint32_t(CDownloadStore::ADD_OK);
            results.push_back(result);
            ids.push_back(result == CDownloadStore::ADD_FAILED ? 0 : uint32_t(100 + i));
            if (result == CDownloadStore::ADD_OK)
                added.push_back(items[i]);
        }
    }
    // Keeps the ids of the latest call only.
    void QueueDownloads(const std::vector<uint32_t> &ids) override { queued = ids; }
    int ListRowCount() const override { return listRows; }
    void SelectListRow(int row) override { selected.push_back(row); }
    void ShowDownloadStatus(uint32_t id) override { statusShown.push_back(id); }
    void ShowMessage(unsigned int id) override { messages.push_back(id); }
};

// Row 2 is unchecked, so rows 0, 1 and 3 are handed over and meet the results OK, EXISTS and
// FAILED in that order. Only id 100 is queued, the status window is asked for the existing
// download 101, and message 295 appears once for the whole batch.
TEST(BatchAdd, CheckedRowsBecomeDownloads)
{
    CBatchModel model;
    model.FillURLList(QStringLiteral("http://h/d/f#.bin"), Range(N, "1", "4"));
    model.FillNewNames(QStringLiteral("../x#"), N, QStringLiteral("1"));
    model.SetChecked(2, false);
    BATCH_OPTIONS options;
    // Only this folder is set here and only strFolder in the next test; either one alone supplies
    // the target folder.
    options.strDownloadDir = QStringLiteral("/home/u/Downloads");
    options.nStartOption = 1;
    options.nPriority = 2;
    options.nConnections = 4;
    options.bLogin = true;
    options.strUserName = QStringLiteral("me");
    options.strPassword = QStringLiteral("pw");
    FakeTarget target;
    target.resultFor = {CDownloadStore::ADD_OK, CDownloadStore::ADD_EXISTS, CDownloadStore::ADD_FAILED};

    EXPECT_EQ(AddBatchDownloads(model, options, true, target), 1);
    ASSERT_EQ(target.added.size(), 1u);
    const DOWNLOAD_ITEM &item = target.added[0];
    EXPECT_EQ(item.URL, QStringLiteral("http://h/d/f1.bin"));
    // The name cannot leave the folder.
    EXPECT_EQ(item.FileName, QStringLiteral("/home/u/Downloads/_._x1"));
    EXPECT_EQ(item.Status, STATUS_QUEUED);
    EXPECT_EQ(item.Priority, 2);
    EXPECT_EQ(item.SplitDownloadNum, 4u);
    EXPECT_EQ(item.UserName, QStringLiteral("me"));
    EXPECT_EQ(target.queued, (std::vector<uint32_t> {100}));
    EXPECT_EQ(target.selected, (std::vector<int> {7}));
    EXPECT_EQ(target.statusShown, (std::vector<uint32_t> {101}));
    EXPECT_EQ(target.messages, (std::vector<unsigned int> {295}));
}

TEST(BatchAdd, StartOptionsAndEdgeRows)
{
    CBatchModel model;
    model.FillURLList(QStringLiteral("http://h/dir#/"), Range(N, "1", "2"));
    model.SetChecked(0, false);
    BATCH_OPTIONS options;
    options.strFolder = QStringLiteral("/tmp/b");
    // Option 3 stores the download as scheduled and queues nothing, where option 1 above stored it
    // as queued and passed its id on.
    options.nStartOption = 3;
    FakeTarget target;
    EXPECT_EQ(AddBatchDownloads(model, options, false, target), 1);
    // An address ending in '/' still names a file; row 0 was unchecked, so no selection.
    EXPECT_EQ(target.added[0].FileName, QStringLiteral("/tmp/b/index.html"));
    EXPECT_EQ(target.added[0].Status, STATUS_SCHEDULED);
    EXPECT_TRUE(target.queued.empty());
    EXPECT_TRUE(target.selected.empty());

    options.nStartOption = 2;
    // The reversed range empties the model, so there is nothing to add: the result is 0 and no
    // message is shown.
    model.FillURLList(QStringLiteral("http://h/#.bin"), Range(N, "3", "1"));
    FakeTarget none;
    EXPECT_EQ(AddBatchDownloads(model, options, false, none), 0);
    EXPECT_TRUE(none.added.empty());
    EXPECT_TRUE(none.messages.empty());
}

} // namespace
