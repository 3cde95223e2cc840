#pragma once

// What the pane and category dialog tests share: the English program with its
// pictures (EnglishProgramTest), a temporary home with the download document
// over a store of its own, a selection to tell the panes about, and a bounded
// pump of the event loop.
#include "core/QNDownloadDoc.h"
#include "store/NotifyRecord.h"
#include "support/EventPump.h"
#include "support/TempHome.h"
#include "support/gui/EnglishProgramTest.h"
#include "util/QNObservable.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace quarn::test {

class PaneTest : public EnglishProgramTest
{
protected:
    void SetUp() override
    {
        EnglishProgramTest::SetUp();
        UseLanguagePictures();
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        doc = std::make_unique<CQNDownloadDoc>(options);
        ASSERT_TRUE(doc->IsStoreOpen());
        QDir().mkpath(DownloadFolder());
    }
    void TearDown() override
    {
        doc.reset();
        EnglishProgramTest::TearDown();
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
    std::unique_ptr<CQNDownloadDoc> doc;
};

// A fixture around one pane: made over the document by the test, shown at
// its size, and freed before the document.
template <typename Pane> class OnePaneTest : public PaneTest
{
protected:
    void TearDown() override
    {
        pane.reset();
        PaneTest::TearDown();
    }

    // Shows the pane at the size it is tested at and lets it settle.
    void ShowPane(std::unique_ptr<Pane> made, int width, int height, int settleMs)
    {
        pane = std::move(made);
        pane->resize(width, height);
        pane->show();
        PumpFor(settleMs);
    }

    std::unique_ptr<Pane> pane;
};

} // namespace quarn::test
