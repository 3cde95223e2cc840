#pragma once

// What the tests of the dialogs that add many downloads share: a document over
// a store in a temporary home, and the end-to-end path from files that a real
// nginx serves on loopback, through the dialog, to finished files on disk with
// the bytes that were served.
#include "core/QNDownloadDoc.h"
#include "store/DownloadStore.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"
#include "util/LanguageText.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace quarn::test {

// A path below the server's root and its bytes.
using ServedFile = std::pair<QString, QByteArray>;

class AddingDialogTest : public ::testing::Test
{
protected:
    CQNDownloadDoc::OPTIONS Options() const
    {
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        return options;
    }
    TempHome home;
};

// Writes the files under the server's root and starts it.
inline void Serve(NginxServer &nginx, const std::vector<ServedFile> &files)
{
    for (const ServedFile &file : files)
        ASSERT_TRUE(nginx.WriteFile(file.first, file.second)) << file.first.toStdString();
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
}

// Chooses "start now" on a dialog's options page: the button with the text of
// that dialog's start-now control.
template <typename Page> void ChooseStartNow(Page &page, unsigned int dialogId)
{
    for (QAbstractButton *button : page.template findChildren<QAbstractButton *>()) {
        if (button->text() == CLanguageText::LoadDialog(dialogId, 2037))
            button->setChecked(true);
    }
    ASSERT_EQ(page.StartOption(), 1);
}

// Chooses "add only" (added without starting) on a dialog's options page.
template <typename Page> void ChooseAddOnly(Page &page, unsigned int dialogId)
{
    for (QAbstractButton *button : page.template findChildren<QAbstractButton *>()) {
        if (button->text() == CLanguageText::LoadDialog(dialogId, 2038))
            button->setChecked(true);
    }
    ASSERT_EQ(page.StartOption(), 2);
}

// The retry limit of every download in the store (by id).
inline std::vector<uint32_t> StoredRetryLimits(CDownloadStore &store)
{
    std::vector<uint32_t> ids, limits;
    store.GetAllURLIDs(ids);
    for (uint32_t id : ids) {
        DOWNLOAD_ITEM item;
        if (store.GetItem(id, item))
            limits.push_back(item.RetryLimit);
    }
    return limits;
}

// Once the dialog was accepted: the store holds one download per expected
// file, all of them finish within a bounded wait, and each file in the folder
// (by its name) holds the bytes that were served.
inline void ExpectDownloaded(CDownloadStore &store, const QString &folder,
                             const std::vector<ServedFile> &files)
{
    ASSERT_EQ(store.GetCount(), files.size());
    QElapsedTimer clock;
    clock.start();
    size_t completed = 0;
    while (clock.elapsed() < 30000 && completed < files.size()) {
        completed = 0;
        std::vector<uint32_t> ids;
        store.GetAllURLIDs(ids);
        for (uint32_t id : ids) {
            DOWNLOAD_ITEM item;
            if (store.GetItem(id, item) && item.Status == STATUS_COMPLETED)
                ++completed;
        }
        QThread::msleep(50);
    }
    ASSERT_EQ(completed, files.size());
    for (const ServedFile &served : files) {
        const QString path = folder + QLatin1Char('/') + served.first.section(QLatin1Char('/'), -1);
        EXPECT_EQ(FileSha256(path), Sha256(served.second)) << path.toStdString();
    }
}

} // namespace quarn::test
