#include "engine/jobs/JobFileWriter.h"
#include "support/TestFiles.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using quarn::test::FileContent;

// Several connection threads write cells out of order; each lands at its offset.
TEST(JobFileWriter, PositionedWritesFromManyThreadsLandAtTheirOffsets)
{
    quarn::test::TempHome home;
    const QString path = home.Path() + QStringLiteral("/file.qn#");
    CJobFileWriter writer;
    ASSERT_EQ(writer.Open(path, FILE_MODE_CREATE, true), 1);
    constexpr int kCells = 64;
    constexpr uint32_t kCell = 4096;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<char> cell(kCell);
            for (int c = kCells - 1 - t; c >= 0; c -= 4) {
                std::fill(cell.begin(), cell.end(), char('A' + c % 26));
                EXPECT_EQ(writer.Write(uint64_t(c) * kCell, cell.data(), kCell), kCell);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    writer.Close();
    const QByteArray bytes = FileContent(path, "<missing>");
    ASSERT_EQ(bytes.size(), kCells * int(kCell));
    for (int c = 0; c < kCells; ++c)
        EXPECT_EQ(bytes.at(c * kCell), char('A' + c % 26)) << c;
    EXPECT_EQ(writer.Write(0, "x", 1), 0u); // closed: nothing written
}

// A resumed file opens in append mode, yet positioned writes still go to the
// offset they name and keep the bytes already there.
TEST(JobFileWriter, ResumedFileKeepsItsBytesAndWritesAtOffsets)
{
    quarn::test::TempHome home;
    const QString path = home.Path() + QStringLiteral("/file.qn#");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8, 'a'));
    }
    CJobFileWriter writer;
    ASSERT_EQ(writer.Open(path, FILE_MODE_APPEND, true), 1);
    EXPECT_EQ(writer.Write(2, "XY", 2), 2u);
    writer.Close();
    EXPECT_EQ(FileContent(path, "<missing>"), QByteArray("aaXYaaaa"));

    // Not positioned: writes append, whatever offset they name.
    ASSERT_EQ(writer.Open(path, FILE_MODE_APPEND, false), 1);
    EXPECT_EQ(writer.Write(0, "Z", 1), 1u);
    writer.Close();
    EXPECT_EQ(FileContent(path, "<missing>"), QByteArray("aaXYaaaaZ"));
}
