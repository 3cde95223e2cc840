#pragma once

#include "store/DownloadItem.h"
#include "util/SemaphoreLock.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

// Shows one download: its file as a picture when the file is a raster image
// within the limits below, else the file's name and the icon of its type, or
// a message when nothing or several downloads are selected; a placeholder
// picture sits in the middle underneath.
//
// Downloaded files come from any server: a file is decoded only when it is a
// regular file of at most kMaxFileBytes whose content a raster image reader
// recognises and whose header announces at most kMaxPixels, and the decoder
// may allocate at most kAllocationLimitMB. Nothing else in a file is read,
// run or followed.
//
// The shown download, the picture and the several-selected flag are guarded by
// the control's lock: ClearIfShown may run on a worker thread (a deletion
// notice); everything else runs on the user-interface thread.
class CFilePreviewCtrl : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxFileNameLength = 520;
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 16LL * 1024 * 1024;
    static constexpr int kAllocationLimitMB = 64;
    static constexpr int kPlaceholderSize = 150;

    explicit CFilePreviewCtrl(QWidget *parent = nullptr);

    // Shows the download (a copy is kept; the same download again is not
    // read again unless bReload), or nothing for null.
    void SetItem(const DOWNLOAD_ITEM *pItem, bool bReload = false);
    void SetSeveralSelected(bool bSeveral);
    // Any thread: forgets the download when it is the shown one; true then.
    bool ClearIfShown(uint32_t nURLID);
    uint32_t GetShownID();
    bool HasPicture();

    // The picture of a file, or a null image when it is no raster image within
    // the limits (the reason in `why`).
    static QImage LoadPicture(const QString &path, QString *why = nullptr);
    // Where a picture of that size goes in a W x H control: its own size
    // centred when it fits, else scaled down to fit with its aspect kept.
    static QRect FitRect(int nWidth, int nHeight, int nImageWidth, int nImageHeight);
    static QPoint PlaceholderPos(int nWidth, int nHeight);
    static QPoint FileIconPos(int nWidth, int nHeight);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ClearLocked(); // caller holds m_lock

    bool m_bSeveralSelected = false;
    std::unique_ptr<DOWNLOAD_ITEM> m_pItem;
    QImage m_picture;
    CSemaphoreLock m_lock {CSemaphoreLock::kOpen};
    QPixmap m_placeholder;
};
