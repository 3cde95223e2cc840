// The batch download dialog with a large range: how long the preview of
// 100,000 addresses takes until it shows, and how long adding them all takes
// (one batch add to the store, offscreen, in a temporary home).
// Usage: bench_batch_dialog [count (100000)]
#include "bench/BenchHome.h"
#include "core/QNDownloadDoc.h"
#include "dialogs/adding/TabURLSettings.h"
#include "dialogs/batch/BatchCounterEdit.h"
#include "dialogs/batch/NewBatchDialog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid() || !quarn::bench::PointHomeAt(home.path())) {
        std::fprintf(stderr, "no temporary home\n");
        return 1;
    }
    CQNDownloadDoc doc;
    if (!doc.OnNewDocument()) {
        std::fprintf(stderr, "the document did not open\n");
        return 1;
    }
    // Added, not started: the addresses lead nowhere.
    DOWNLOAD_OPTIONS download = doc.Settings().GetDownload();
    download.StartSetting = 2;
    doc.Settings().SetDownload(download);
    CNewBatchDialog dialog(doc, nullptr);
    dialog.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    dialog.UrlPage()->TemplateEdit()->setText(QStringLiteral("https://example.com/files/part######.bin"));
    dialog.UrlPage()->StartEdit()->Edit()->setText(QStringLiteral("0"));
    dialog.UrlPage()->EndEdit()->Edit()->setText(QString::number(count - 1));
    emit dialog.UrlPage()->EndEdit()->Changed();
    dialog.grab(); // until it is drawn
    const double previewMs = double(clock.nsecsElapsed()) / 1e6;
    const int rows = dialog.UrlList()->model()->rowCount();

    clock.restart();
    dialog.accept();
    const double addMs = double(clock.nsecsElapsed()) / 1e6;
    const uint32_t stored = doc.Store().GetCount();

    doc.OnCloseDocument();
    std::printf("rows=%d stored=%u preview_ms=%.1f (goal < 2000) add_ms=%.1f (goal < 10000)\n", rows, stored,
                previewMs, addMs);
    return rows == count && stored == uint32_t(count) ? 0 : 1;
}
