#include "core/records/CommandRecordReceiver.h"
#include "platform/TraceSink.h"
#include "platform/WindowChannel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

struct ReceiverFixture
{
    ReceiverFixture()
    {
        static int argc = 1;
        static char name[] = "test_app";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        CCommandRecordReceiver::HOOKS hooks;
        hooks.switchForRecord = [this](const COPYDATA_COMMAND &record) { seen.push_back(record.Encode()); };
        hooks.bringToFront = [this] { ++broughtToFront; };
        receiver = std::make_unique<CCommandRecordReceiver>(std::move(hooks));
        platform::TraceSink::SetSink([this](const QString &line) { traces << line; });
    }
    ~ReceiverFixture() { platform::TraceSink::SetSink({}); }

    quint64 SendBlock(const QByteArray &block)
    {
        return receiver->OnWindowMessage(platform::WM_COPYDATA,
                                         platform::WindowChannel::EncodeCopyData(0, block));
    }

    std::vector<QByteArray> seen;
    int broughtToFront = 0;
    QStringList traces;
    std::unique_ptr<CCommandRecordReceiver> receiver;
};

QString ExecutedLine(const QByteArray &record)
{
    const COPYDATA_COMMAND decoded = COPYDATA_COMMAND::Decode(record);
    return QStringLiteral("CQNBrowserMainFrame::ProcessCopyData-%1-%2-%3\r\n")
        .arg(decoded.dwCommand)
        .arg(decoded.dwKind)
        .arg(QString::fromLatin1(QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex()));
}

} // namespace

TEST(CommandRecordReceiver, HandOversWithoutADownloadAddressAreRefusedAtOnce)
{
    ReceiverFixture f;
    const struct
    {
        const char *what;
        QByteArray record;
    } refused[] = {
        {"a file address",
         COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_UTF8_PAIR, "file:///etc/hosts||hosts", {}).Encode()},
        {"an empty address", COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_DIRECT, "", {}).Encode()},
        {"a video without one",
         COPYDATA_COMMAND::Make(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_UTF8, "t", " ").Encode()},
        {"http without a host",
         COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_UTF8_PAIR, "http://||x", {}).Encode()},
        {"only a port",
         COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_DIRECT, "http://:80/x.zip", {}).Encode()},
        {"only a login",
         COPYDATA_COMMAND::Make(COPYCMD_NEW_DOWNLOAD, 0, "https://user:pw@/x.zip", {}).Encode()},
        {"an empty bracket",
         COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_DIRECT, "http://[]/x", {}).Encode()},
    };
    for (const auto &c : refused)
        EXPECT_EQ(f.SendBlock(c.record), COPYDATA_COMMAND::kAnswerRefused) << c.what;
    EXPECT_TRUE(f.seen.empty()) << "a refused record switches nothing and is not queued";
    EXPECT_EQ(f.SendBlock(COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_DIRECT, "ftp://h/f", {}).Encode()),
              COPYDATA_COMMAND::kAnswerTaken);
    EXPECT_EQ(f.SendBlock(
                  COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_DIRECT, "http://u@[::1]:8080", {}).Encode()),
              COPYDATA_COMMAND::kAnswerTaken)
        << "a host with a login and a port";
    EXPECT_EQ(f.SendBlock(COPYDATA_COMMAND::Make(COPYCMD_NEW_DOWNLOAD, 0, "", {}).Encode()),
              COPYDATA_COMMAND::kAnswerTaken)
        << "without an address the new-download dialog opens";
    EXPECT_EQ(f.seen.size(), 3u);
}

TEST(CommandRecordReceiver, ShortLongAndUnterminatedRecordsAreReadSafely)
{
    ReceiverFixture f;
    const QByteArray full =
        COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_DIRECT, "http://h/f", "c=1").Encode();
    QByteArray unterminated(20488, 'u');
    unterminated.replace(0, 8, QByteArray(8, '\0'));

    struct Case
    {
        const char *what;
        QByteArray block;
        QByteArray record; // what the receiver must see: at most 20,488 bytes, zero-filled
    };
    const Case cases[] = {
        {"whole record", full, full},
        {"short record", full.left(18), full.left(18) + QByteArray(20488 - 18, '\0')},
        {"empty block", {}, QByteArray(20488, '\0')},
        {"long record", full + QByteArray(40000, 'x'), full},
        {"texts without terminators", unterminated, unterminated},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.SendBlock(c.block), 0u) << c.what;
    EXPECT_EQ(f.receiver->OnWindowMessage(platform::WM_COPYDATA, QByteArray("1234")), 0u)
        << "too short for a tag";

    ASSERT_EQ(f.seen.size(), std::size(cases)) << "each record is checked for its side at receipt";
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(f.seen[i], cases[i].record) << cases[i].what;

    // Executed later, one per queued call, first in first out.
    EXPECT_TRUE(f.traces.filter("ProcessCopyData").isEmpty());
    QCoreApplication::processEvents();
    const QStringList executed = f.traces.filter("ProcessCopyData");
    ASSERT_EQ(executed.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(executed[qsizetype(i)], ExecutedLine(cases[i].record)) << cases[i].what;
    EXPECT_FALSE(executed.join("").contains("c=1")) << "a cookie never reaches a trace line";
}

TEST(CommandRecordReceiver, BringToFrontAnswersOne)
{
    ReceiverFixture f;
    EXPECT_EQ(f.receiver->OnWindowMessage(platform::UM_BRING_TO_FRONT, {}), 1u);
    EXPECT_EQ(f.broughtToFront, 1);
    EXPECT_TRUE(f.seen.empty());
}

TEST(CommandRecordReceiver, ARecordArrivingWhileADialogIsOpenRunsAfterIt)
{
    ReceiverFixture f;
    std::vector<uint32_t> order;
    bool dialogOpen = false;
    f.receiver->SetExecuteHooks(
        [&](const COPYDATA_COMMAND &record, CRecordAnswer &) {
            order.push_back(record.dwCommand);
            if (record.dwCommand != COPYCMD_NEW_DOWNLOAD)
                return;
            // A scripted modal dialog: its loop runs while a second record arrives.
            dialogOpen = true;
            f.SendBlock(COPYDATA_COMMAND::Make(COPYCMD_SHOW_OPTIONS, 0, {}, {}).Encode());
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(order.size(), 1u) << "the second record waits for the dialog";
            dialogOpen = false;
        },
        [] {
            return std::vector<COPYDATA_COMMAND> {COPYDATA_COMMAND::Make(COPYCMD_NEW_DOWNLOAD, 0, {}, {}),
                                                  COPYDATA_COMMAND::Make(COPYCMD_RELOAD_SETTINGS, 0, {}, {})};
        });
    f.receiver->ProcessCommandLine();
    EXPECT_TRUE(order.empty()) << "queued, not run at once";
    for (int i = 0; i < 10 && order.size() < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(order,
              std::vector<uint32_t>({COPYCMD_NEW_DOWNLOAD, COPYCMD_RELOAD_SETTINGS, COPYCMD_SHOW_OPTIONS}));
    EXPECT_FALSE(dialogOpen);
}
