#pragma once

// What the pane tests share: a temporary home with the download document over
// a store of its own, the English language file for the panes' pictures, a
// selection to tell the panes about, and a bounded pump of the event loop.
#include "app/LanguageManger.h"
#include "app/LanguagePictures.h"
#include "app/QNDownloadDoc.h"
#include "platform/Folders.h"
#include "platform/TraceSink.h"
#include "store/NotifyRecord.h"
#include "support/EventPump.h"
#include "support/TempHome.h"
#include "util/QNObservable.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace quarn::test {

class PaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgramDir = platform::Folders::ProgramDir();
        platform::Folders::SetProgramDir(QStringLiteral(QUARN_PROGRAM_DIR));
        platform::TraceSink::SetSink([](const QString &) {});
        language = std::make_unique<CLanguageManger>();
        language->LoadLanguage(CLanguageManger::TranslationsFolder() + QStringLiteral("/English.lang"));
        SetLanguagePictureSource(language.get());
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        doc = std::make_unique<CQNDownloadDoc>(options);
        ASSERT_TRUE(doc->IsStoreOpen());
        QDir().mkpath(DownloadFolder());
    }
    void TearDown() override
    {
        doc.reset();
        SetLanguagePictureSource(nullptr);
        language.reset();
        platform::TraceSink::SetSink({});
        if (!m_savedProgramDir.isEmpty())
            platform::Folders::SetProgramDir(m_savedProgramDir);
    }

    QString DownloadFolder() const { return home.Path() + QStringLiteral("/dl"); }

    uint32_t AddDownload(const QString &name, int32_t status = STATUS_NOT_STARTED, uint32_t nCatID = 0)
    {
        DOWNLOAD_ITEM item;
        item.URL = QStringLiteral("http://127.0.0.1:9/") + name;
        item.URLorg = item.URL;
        item.FileName = DownloadFolder() + QLatin1Char('/') + name;
        item.Status = status;
        item.CatID = nCatID;
        uint32_t id = 0;
        EXPECT_EQ(CDownloadStore::ADD_OK, doc->AddItem(id, item));
        return id;
    }

    DOWNLOAD_ITEM Item(uint32_t id)
    {
        DOWNLOAD_ITEM item;
        EXPECT_TRUE(doc->Store().GetItem(id, item));
        return item;
    }

    // Tells the panes that watch the selection that these rows are selected.
    void Select(std::vector<uint32_t> ids)
    {
        NOTIFY_RECORD notice;
        notice.nKind = NOTIFY_SELECTION;
        notice.ids = std::move(ids);
        selection.SetChanged();
        selection.NotifyAll(&notice);
        PumpFor(40);
    }

    TempHome home;
    CQNObservable selection;
    std::unique_ptr<CLanguageManger> language;
    std::unique_ptr<CQNDownloadDoc> doc;

private:
    QString m_savedProgramDir;
};

} // namespace quarn::test
