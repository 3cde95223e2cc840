#pragma once

#include "core/WindowRegistry.h"
#include "store/DownloadItem.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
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
// The file is decoded on a registry thread, so a big picture never holds the
// window: the name and icon show until the picture is posted back
// (UM_PREVIEW_PICTURE). A newer selection cancels an older decode, which
// stops at its next read of the file; a late picture of an older selection
// is dropped. Everything but GetShownID runs on the user-interface thread.
class CFilePreviewCtrl : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxFileNameLength = 520;
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 16LL * 1024 * 1024;
    static constexpr int kAllocationLimitMB = 64;
    static constexpr int kPlaceholderSize = 150;

    enum : uint32_t { UM_PREVIEW_PICTURE = 0x469 }; // to itself: a decoded picture
    // Decodes a file on the worker; `cancelled` turns true when a newer
    // selection no longer wants it.
    using PictureLoader = std::function<QImage(const QString &path, const std::atomic<bool> &cancelled)>;

    explicit CFilePreviewCtrl(QWidget *parent = nullptr);
    ~CFilePreviewCtrl() override;

    // Shows the download (a copy is kept; the same download again is not
    // read again unless bReload) and starts decoding its file, or nothing
    // for null.
    void SetItem(const DOWNLOAD_ITEM *pItem, bool bReload = false);
    void SetSeveralSelected(bool bSeveral);
    // Forgets the download when it is the shown one; true then.
    bool ClearIfShown(uint32_t nURLID);
    // Any thread.
    uint32_t GetShownID() const { return m_shownID.load(); }
    bool HasPicture() const { return !m_picture.isNull(); }
    // Whether a decode was started and its picture has not come back.
    bool IsDecoding() const { return m_decode != nullptr; }
    // Another way to decode (tests); the default is LoadPicture.
    void SetPictureLoader(PictureLoader loader) { m_loader = std::move(loader); }

    // The picture of a file, or a null image when it is no raster image within
    // the limits (the reason in `why`). Blocking; it stops early when
    // `pCancelled` turns true.
    static QImage LoadPicture(const QString &path, QString *why = nullptr,
                              const std::atomic<bool> *pCancelled = nullptr);
    // Where a picture of that size goes in a W x H control: its own size
    // centred when it fits, else scaled down to fit with its aspect kept.
    static QRect FitRect(int nWidth, int nHeight, int nImageWidth, int nImageHeight);
    static QPoint PlaceholderPos(int nWidth, int nHeight);
    static QPoint FileIconPos(int nWidth, int nHeight);

    struct DECODE;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Clear();
    void StartDecode(const QString &path);
    void CancelDecode();

    bool m_severalSelected = false;
    std::unique_ptr<DOWNLOAD_ITEM> m_item;
    std::atomic<uint32_t> m_shownID {0};
    QImage m_picture;
    QPixmap m_placeholder;
    std::shared_ptr<DECODE> m_decode; // the decode whose picture is wanted
    PictureLoader m_loader;
    CWindowId m_windowId {this};
};
