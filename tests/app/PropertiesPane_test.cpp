// The properties pane: its rule tables, what it shows for the list's
// selection, and the user's changes reaching the store and a running job.
#include "support/gui/PaneTestSupport.h"

#include "app/panes/PropertiesDialog.h"
#include "core/PaneMessages.h"
#include "core/PropertiesRules.h"
#include "dialogs/common/ProgressBar.h"
#include "dialogs/common/QNComboBox.h"
#include "support/NginxServer.h"
#include "support/gui/Screenshots.h"
#include "util/QNObservable.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <thread>

using namespace quarn::test;

namespace {

// Only a completed download makes the connection count read-only; a failed one just loses the spin
// buttons. Priority is open for stopped and not started downloads. The file name is locked while a
// download is queued, connecting or downloading, and after completion.
TEST(PropertiesRules, WhatEachStatusAllows)
{
    const struct
    {
        int32_t status;
        bool readOnly, spin, priority, fileName;
    } kCases[] = {
        {STATUS_FAILED, false, false, false, true},     {STATUS_STOPPED, false, true, true, true},
        {STATUS_COMPLETED, true, false, false, false},  {STATUS_QUEUED, false, true, false, false},
        {STATUS_NOT_STARTED, false, true, true, true},  {STATUS_SCHEDULED, false, true, false, true},
        {STATUS_CONNECTING, false, true, false, false}, {STATUS_DOWNLOADING, false, true, false, false},
    };
    for (const auto &c : kCases) {
        const STATUS_ENABLES e = EnablesForStatus(c.status);
        EXPECT_EQ(c.readOnly, e.bConnectionsReadOnly) << c.status;
        EXPECT_EQ(c.spin, e.bSpinEnabled) << c.status;
        EXPECT_EQ(c.priority, e.bPriorityEnabled) << c.status;
        EXPECT_EQ(c.fileName, e.bFileNameEditable) << c.status;
    }
}

TEST(PropertiesRules, PercentResumingAndTheBar)
{
    // Without a size there is nothing to divide by: any byte received counts as 100 and none as 0.
    // Otherwise it is 420 * 100 / 1000 = 42, and more bytes than the size stop at 100.
    EXPECT_EQ(100, ProgressPercent(1, 0));
    EXPECT_EQ(0, ProgressPercent(0, 0));
    EXPECT_EQ(42, ProgressPercent(420, 1000));
    EXPECT_EQ(100, ProgressPercent(2000, 1000));

    DOWNLOAD_ITEM item;
    item.Size = 1000;
    item.TotalBytesReceived = 420;
    const struct
    {
        int32_t status;
        PROGRESS_VIEW::Kind kind;
        int mode;
    } kBars[] = {{STATUS_STOPPED, PROGRESS_VIEW::Bar, 2},    {STATUS_DOWNLOADING, PROGRESS_VIEW::Bar, 3},
                 {STATUS_QUEUED, PROGRESS_VIEW::Text, 0},    {STATUS_FAILED, PROGRESS_VIEW::Text, 0},
                 {STATUS_COMPLETED, PROGRESS_VIEW::Keep, 0}, {STATUS_SCHEDULED, PROGRESS_VIEW::Keep, 0}};
    for (const auto &c : kBars) {
        item.Status = c.status;
        const PROGRESS_VIEW view = ProgressViewFor(item);
        EXPECT_EQ(c.kind, view.nKind) << c.status;
        // Mode and percent are compared for bars alone; the zeros in the Text and Keep rows are
        // only fillers.
        if (c.kind == PROGRESS_VIEW::Bar) {
            EXPECT_EQ(c.mode, view.nMode);
            EXPECT_EQ(42, view.nPercent);
        }
    }
    // The item still has STATUS_SCHEDULED from the last row, which gave Keep above. With
    // CanbeResumed at 0 the view carries this text instead.
    item.TotalBytesReceived = 1000;
    item.CanbeResumed = 0;
    EXPECT_EQ(QStringLiteral("Cannot be resumed"), ProgressViewFor(item).strText);

    // A stream is held to one connection. When it also cannot be resumed, that remark wins: 249
    // takes the place of 278.
    DOWNLOAD_ITEM stream;
    stream.IsStreaming = 1;
    RESUME_RULE rule = ResumeRuleFor(stream);
    EXPECT_EQ(278u, rule.nRemarkTextID);
    EXPECT_TRUE(rule.bForceOneConnection);
    stream.CanbeResumed = 0;
    EXPECT_EQ(249u, ResumeRuleFor(stream).nRemarkTextID);
    DOWNLOAD_ITEM plain;
    plain.ServerSupportResume = 0;
    rule = ResumeRuleFor(plain);
    // A server that cannot resume disables the connections field, but this is not the same as
    // forcing one connection, which is reported separately.
    EXPECT_FALSE(rule.bConnectionsEnabled);
    EXPECT_FALSE(rule.bForceOneConnection);
}

TEST(PropertiesRules, WhatTheUserMayType)
{
    // The limits are 1 and 10. The bad values cover both neighbours, empty text, a sign, a letter
    // and a number too large for 32 bits.
    uint32_t count = 0;
    for (const char *bad : {"0", "11", "", "-1", "x", "99999999999"})
        EXPECT_FALSE(ParseConnectionCount(QString::fromLatin1(bad), count)) << bad;
    EXPECT_TRUE(ParseConnectionCount(QStringLiteral("10"), count));
    EXPECT_EQ(10u, count);

    // A real folder is needed because the rule looks at the disk: a name is refused when its
    // folder is missing, while the file itself need not exist.
    TempHome home;
    const QString folder = home.Path();
    EXPECT_TRUE(IsAcceptableFileName(folder + QStringLiteral("/film.mkv")));
    // In turn: empty, relative, no name after the slash, a name that is only dots, a missing
    // folder, a step upwards inside the path, and a name of 300 characters.
    for (const QString &bad :
         {QString(), QStringLiteral("film.mkv"), folder + QStringLiteral("/"), folder + QStringLiteral("/.."),
          folder + QStringLiteral("/missing/film.mkv"), folder + QStringLiteral("/a/../film.mkv"),
          folder + QLatin1Char('/') + QString(300, 'x')})
        EXPECT_FALSE(IsAcceptableFileName(bad)) << bad.toStdString();
}

class PropertiesPaneTest : public OnePaneTest<CPropertiesDialog>
{
protected:
    void SetUp() override
    {
        // The base comes first, since the next line needs the document it creates.
        OnePaneTest::SetUp();
        ASSERT_TRUE(doc->OnNewDocument());
    }

    void MakePane() { ShowPane(std::make_unique<CPropertiesDialog>(*doc, &selection), 640, 300, 30); }

    QString Message() const { return pane->MessageLabel()->text(); }
};

TEST_F(PropertiesPaneTest, NoneOneOrSeveralSelected)
{
    const uint32_t a = AddDownload(QStringLiteral("a.zip"));
    const uint32_t b = AddDownload(QStringLiteral("b.zip"));
    MakePane();
    EXPECT_FALSE(pane->DetailsShown());
    EXPECT_EQ(QStringLiteral("No download is selected."), Message());
    SaveScreenshot(*pane, QStringLiteral("properties-pane"), QStringLiteral("nothing"));

    Select({a, b});
    EXPECT_FALSE(pane->DetailsShown());
    // isHidden() tells only whether the field itself was hidden; isVisible() is also false when a
    // parent is hidden, so either way of hiding the details is accepted.
    EXPECT_TRUE(pane->FileNameEdit()->isHidden() || !pane->FileNameEdit()->isVisible());
    EXPECT_EQ(QStringLiteral("Several downloads are selected."), Message());

    // Size 0 with a byte received counts as done.
    doc->Store().QueueItem(a);
    doc->Store().SetConnecting(a);
    doc->Store().SetDownloading(a);
    JOB_PROGRESS progress;
    progress.nReceived = 1;
    progress.nElapsed = 75;
    doc->Store().StopItem(a, CByteBuffer(), &progress);
    // Set back to 0 after the stop, so the percent has to come from the rule for an unknown size:
    // one byte of nothing known is 100.
    doc->Store().SetSize(a, 0, 0);
    Select({a});
    ASSERT_TRUE(pane->DetailsShown());
    EXPECT_EQ(a, pane->GetShownID());
    EXPECT_TRUE(pane->MessageLabel()->isHidden());
    EXPECT_EQ(Item(a).URL, pane->AddressEdit()->text());
    EXPECT_TRUE(pane->AddressEdit()->isReadOnly());
    EXPECT_EQ(Item(a).FileName, pane->FileNameEdit()->text());
    EXPECT_EQ(100, pane->ProgressBar()->GetPercent());
    // The 75 seconds from the progress record, as hours, minutes and seconds.
    EXPECT_EQ(QStringLiteral("0:01:15"), pane->ValueLabel(1118)->text());
    SaveScreenshot(*pane, QStringLiteral("properties-pane"), QStringLiteral("stopped"));

    Select({});
    EXPECT_FALSE(pane->DetailsShown());
    EXPECT_EQ(QStringLiteral("No download is selected."), Message());
}

TEST_F(PropertiesPaneTest, TheLabelsStayWhereTheyAreWhateverTheValuesSay)
{
    // One item with next to no values and one with very long ones; the test switches between them
    // and compares the layout.
    const uint32_t fresh = AddDownload(QStringLiteral("a.zip"));
    const uint32_t done = AddDownload(QStringLiteral("a-much-longer-name-of-a-finished-download.iso"));
    doc->Store().QueueItem(done);
    doc->Store().SetConnecting(done);
    doc->Store().SetDownloading(done);
    doc->Store().SetSize(done, 987654321098, 0);
    JOB_PROGRESS progress;
    progress.nReceived = 987654321098;
    progress.nElapsed = 987654;
    doc->Store().CompleteItem(done, &progress, QString());
    MakePane();
    // Much narrower than the 640 the pane starts with, so long values have no spare room to hide
    // in.
    pane->resize(380, 300);
    PumpFor(30);

    // Where the right-hand labels and values start, and how narrow the pane may get.
    const auto place = [this] {
        return std::make_pair(pane->ValueLabel(1118)->x(), pane->minimumSizeHint().width());
    };
    Select({fresh});
    ASSERT_TRUE(pane->DetailsShown());
    // The layout is brought up to date by the event loop, so positions are measured only after a
    // pump.
    PumpFor(30);
    const auto first = place();
    Select({done});
    PumpFor(30);
    // Makes sure the long values really are on show; with empty labels the comparison below would
    // pass without proving anything.
    EXPECT_NE(pane->ValueLabel(1120)->text(), QStringLiteral("-"));
    EXPECT_EQ(place(), first) << "long values move nothing and widen nothing";
    SaveScreenshot(*pane, QStringLiteral("properties-pane"), QStringLiteral("long-values"));
    // Back to the short values, as a layout could also shift when long text goes away.
    Select({fresh});
    PumpFor(30);
    EXPECT_EQ(place(), first);
}

TEST_F(PropertiesPaneTest, ChangesReachTheStore)
{
    uint32_t video = 0;
    uint32_t videos = 0;
    // "Videos" is added before "Video", so a search by the start of the name would come upon the
    // wrong category first.
    ASSERT_TRUE(
        doc->Store().AddCategory(1, videos, QStringLiteral("Videos"), DownloadFolder(), 3, QString()));
    ASSERT_TRUE(doc->Store().AddCategory(1, video, QStringLiteral("Video"), DownloadFolder(), 3, QString()));
    const uint32_t id = AddDownload(QStringLiteral("clip.mp4"), STATUS_NOT_STARTED, video);
    MakePane();
    Select({id});
    // The category is found by its id, not by the first name that starts alike.
    EXPECT_EQ(video, pane->CategoryCombo()->currentData().toUInt());

    CQNComboBox *priority = pane->PriorityCombo();
    ASSERT_TRUE(priority->isEnabled());
    priority->setCurrentIndex(1);
    // Setting the index from code does not send activated, which Qt keeps for a choice by the
    // user, so the test sends it by hand.
    emit priority->activated(1);
    // The result of the wait is not used; the check after it fails with the actual value if the
    // change never came.
    PumpUntil([&] { return Item(id).Priority == 1; });
    EXPECT_EQ(1, Item(id).Priority);

    CQNComboBox *category = pane->CategoryCombo();
    // Looked up by the category's ID, since the row number depends on how the list is filled.
    const int videosIndex = category->findData(videos);
    category->setCurrentIndex(videosIndex);
    emit category->activated(videosIndex);
    PumpUntil([&] { return Item(id).CatID == videos; });
    EXPECT_EQ(videos, Item(id).CatID);
    // The combo must still show the new category after the store has reported the change back to
    // the pane.
    EXPECT_EQ(videos, pane->CategoryCombo()->currentData().toUInt());

    // Connections: 1 to 10 go through, anything else is put back untouched.
    QLineEdit *connections = pane->ConnectionsEdit();
    const uint32_t before = Item(id).SplitDownloadNum;
    for (const char *bad : {"0", "11"}) {
        connections->selectAll();
        QTest::keyClicks(connections, QString::fromLatin1(bad));
        EXPECT_EQ(QString::number(before), connections->text()) << bad;
        EXPECT_EQ(before, Item(id).SplitDownloadNum) << bad;
    }
    connections->selectAll();
    QTest::keyClicks(connections, QStringLiteral("7"));
    // No Return and no pump are needed: a valid count reaches the store while the key is being
    // handled.
    EXPECT_EQ(7u, Item(id).SplitDownloadNum);
    // The button starts from the typed count, so 7 becomes 8 in both the store and the field.
    pane->SpinUp()->click();
    EXPECT_EQ(8u, Item(id).SplitDownloadNum);
    EXPECT_EQ(QStringLiteral("8"), connections->text());

    // The file name: applied once the user is done, and only a usable one.
    QLineEdit *name = pane->FileNameEdit();
    const QString stored = Item(id).FileName;
    name->setFocus();
    name->selectAll();
    // Unlike the count, a name is not stored while it is typed. "half" is no full path, so Return
    // refuses it and puts the stored name back.
    QTest::keyClicks(name, QStringLiteral("half"));
    EXPECT_EQ(stored, Item(id).FileName);
    QTest::keyClick(name, Qt::Key_Return);
    PumpFor(20);
    EXPECT_EQ(stored, Item(id).FileName);
    EXPECT_EQ(stored, name->text());
    const QString renamed = DownloadFolder() + QStringLiteral("/renamed.mp4");
    name->selectAll();
    QTest::keyClicks(name, renamed);
    QTest::keyClick(name, Qt::Key_Return);
    PumpUntil([&] { return Item(id).FileName == renamed; });
    EXPECT_EQ(renamed, Item(id).FileName);

    // A stopped download, selected again, keeps what the user is typing.
    doc->Store().QueueItem(id);
    doc->Store().StopItem(id, CByteBuffer(), nullptr);
    PumpFor(30);
    Select({id});
    name->setText(QStringLiteral("typing..."));
    // The same download in the same state does not refill the fields, or any repeated selection
    // notice would wipe out half-typed text.
    Select({id});
    EXPECT_EQ(QStringLiteral("typing..."), name->text());
}

TEST_F(PropertiesPaneTest, OtherDownloadsAndDeletionsFromWorkerThreads)
{
    const uint32_t done = AddDownload(QStringLiteral("done.iso"));
    const uint32_t other = AddDownload(QStringLiteral("other.iso"));
    JOB_PROGRESS progress;
    progress.nReceived = 500;
    // Size and received bytes are both 500, so the finished item shows a full bar.
    doc->Store().SetSize(done, 500, 0);
    doc->Store().QueueItem(done);
    doc->Store().SetConnecting(done);
    doc->Store().SetDownloading(done);
    doc->Store().CompleteItem(done, &progress, DownloadFolder() + QStringLiteral("/done.iso"));
    MakePane();
    Select({done});
    // The fields follow the rule table's row for a completed download: count and name read-only,
    // spin and priority off.
    EXPECT_TRUE(pane->ConnectionsEdit()->isReadOnly());
    EXPECT_FALSE(pane->SpinUp()->isEnabled());
    EXPECT_FALSE(pane->PriorityCombo()->isEnabled());
    EXPECT_TRUE(pane->FileNameEdit()->isReadOnly());
    EXPECT_EQ(CQNProgressBar::ModeSkin, pane->ProgressBar()->GetMode());
    EXPECT_EQ(100, pane->ProgressBar()->GetPercent());
    SaveScreenshot(*pane, QStringLiteral("properties-pane"), QStringLiteral("completed"));

    // Another download's status, from another thread, leaves the pane alone.
    std::thread([&] { doc->Store().QueueItem(other); }).join();
    // Nothing should change here, so the pump runs for a fixed time. If the pane took over the
    // other item's queued status, the count would become editable.
    PumpFor(50);
    EXPECT_TRUE(pane->ConnectionsEdit()->isReadOnly());
    EXPECT_FALSE(pane->PriorityCombo()->isEnabled());

    // The shown download deleted on a worker: cleared on the UI thread.
    std::thread([&] { doc->Store().DeleteItem(done); }).join();
    // The worker has finished its deletion, but the pane hears of it through the event loop, so
    // the test has to pump until the details are gone.
    ASSERT_TRUE(PumpUntil([&] { return !pane->DetailsShown(); }));
    EXPECT_EQ(0u, pane->GetShownID());
    EXPECT_EQ(QStringLiteral("No download is selected."), Message());
}

TEST_F(PropertiesPaneTest, ARunningDownloadTakesTheNewConnectionCount)
{
    NginxServer nginx;
    // nginx applies limit_rate to each connection. At 32 KB a second, 4,000,000 bytes take about
    // 122 seconds over one connection and about 41 over three, so the download is still running
    // while the count is changed.
    nginx.SetServerText(QStringLiteral("location /slow/ { limit_rate 32k; }"));
    QByteArray data(4000000, 'q');
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("slow/big.bin"), data));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    // Built by hand because AddDownload() uses a fixed address, while this item has to point at
    // the test server.
    DOWNLOAD_ITEM item;
    item.URL = nginx.Url(QStringLiteral("/slow/big.bin"));
    item.URLorg = item.URL;
    item.FileName = DownloadFolder() + QStringLiteral("/big.bin");
    item.Status = STATUS_NOT_STARTED;
    // Starting from one connection makes the later rise to three visible.
    item.SplitDownloadNum = 1;
    uint32_t id = 0;
    ASSERT_EQ(CDownloadStore::ADD_OK, doc->AddItem(id, item));
    MakePane();
    ASSERT_EQ(1, doc->QueueDownloads({id}));
    ASSERT_TRUE(PumpUntil([&] { return Item(id).Status == STATUS_DOWNLOADING; }, 20000));
    Select({id});
    // The field shows the connections of the running job, so it is waited for before the count is
    // changed.
    ASSERT_TRUE(PumpUntil([&] { return pane->ValueLabel(1135)->text() == QStringLiteral("1"); }, 10000));

    QLineEdit *connections = pane->ConnectionsEdit();
    connections->selectAll();
    QTest::keyClicks(connections, QStringLiteral("3"));
    // The store has the new count at once; the job needs time to open the two further connections,
    // so that is waited for separately.
    EXPECT_EQ(3u, Item(id).SplitDownloadNum);
    EXPECT_TRUE(PumpUntil([&] { return doc->Service().GetJobConnectionCount(id) == 3; }, 20000))
        << doc->Service().GetJobConnectionCount(id);
    // Progress notices keep the pane current.
    ASSERT_TRUE(PumpUntil([&] { return pane->ValueLabel(1135)->text() == QStringLiteral("3"); }, 10000));
    EXPECT_EQ(CQNProgressBar::ModeSkin, pane->ProgressBar()->GetMode());
    SaveScreenshot(*pane, QStringLiteral("properties-pane"), QStringLiteral("running"));
    // The job is stopped and given time to end before the server and the document go away.
    doc->StopDownloads({id});
    PumpUntil([&] { return Item(id).Status == STATUS_STOPPED; }, 20000);
}

} // namespace
