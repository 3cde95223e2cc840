/*
 * Shows the chosen download's picture, or its name and icon, or a message when no item is set.
 * SetItem copies the item and starts a worker that decodes the file and posts the result; event
 * takes the result only if it belongs to the current decode, and paintEvent draws whatever state
 * is left. Control and worker share a DECODE object, and cancelling sets its flag without waiting
 * for the thread.
 */
#include "app/panes/FilePreviewCtrl.h"

#include "core/PostedMessage.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/SkinColors.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"
#include "util/ThreadLib.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>

namespace {

constexpr unsigned int kBitmapPlaceholder = 188;
constexpr int kMessageMargin = 6;
constexpr int kFileIconSize = 32;

// Raster formats only: a vector format could refer to other files.
bool IsRasterFormat(const QByteArray &format)
{
    static const QByteArray kFormats[] = {"png", "jpeg", "jpg", "gif", "bmp", "webp"};
    for (const QByteArray &known : kFormats) {
        if (format == known)
            return true;
    }
    return false;
}

// Judges the type by the name alone, so the file need not exist or be readable. The type's own
// theme icon is tried first, then its generic one, then the plain file icon of the platform.
QIcon FileTypeIcon(const QString &name)
{
    static const QMimeDatabase mimeTypes;
    const QMimeType type = mimeTypes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}

QFont NameFont()
{
    QFont font = QWidget().font();
    font.setPointSizeF(8.5);
    font.setBold(true);
    return font;
}

// The file as the decoder reads it: a read after a cancel fails, so a
// decode no longer wanted ends at its next piece of the file.
class CancellableFile : public QFile
{
public:
    CancellableFile(const QString &path, const std::atomic<bool> *pCancelled)
        : QFile(path)
        , m_cancelled(pCancelled)
    {
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The flag is optional; with a null pointer this reads like a plain QFile. Otherwise the
        // flag must outlive the file object.
        if (m_cancelled && m_cancelled->load())
            return -1;
        return QFile::readData(data, maxSize);
    }

private:
    const std::atomic<bool> *m_cancelled;
};

// What the decoded picture is posted in.
struct PREVIEW_PICTURE
{
    // Tells the receiver which decode the picture belongs to. Holding a share also keeps the
    // address from being reused by a newer decode while the message waits, so comparing pointers
    // is reliable.
    std::shared_ptr<CFilePreviewCtrl::DECODE> decode;
    QImage picture;
};

} // namespace

// One decode: shared by the control and its worker, so either may go first.
struct CFilePreviewCtrl::DECODE
{
    // Path, window id and loader are set before the thread is created and only read afterwards.
    // The flag alone is written while the worker runs, hence the atomic.
    QString path;
    std::atomic<bool> cancelled {false};
    // The worker posts to this id and holds no pointer to the widget, which may be gone by then.
    uint32_t nWindowId = 0;
    PictureLoader loader;
};

namespace {

quint32 PreviewDecodeThreadFunc(void *argument)
{
    // Takes over the heap-allocated share StartDecode released, so it is freed on each way out.
    std::unique_ptr<std::shared_ptr<CFilePreviewCtrl::DECODE>> held(
        static_cast<std::shared_ptr<CFilePreviewCtrl::DECODE> *>(argument));
    const std::shared_ptr<CFilePreviewCtrl::DECODE> decode = *held;
    auto result = std::make_unique<PREVIEW_PICTURE>();
    result->picture = decode->loader(decode->path, decode->cancelled);
    // A cancelled decode posts nothing. A refused file does post, with a null picture, so the
    // control learns that the decode has ended.
    if (decode->cancelled.load())
        return 0;
    result->decode = decode;
    auto message = std::make_unique<CPostedMessage>(CFilePreviewCtrl::UM_PREVIEW_PICTURE);
    message->SetPayload(std::move(result));
    CWindowRegistry::Post(decode->nWindowId, std::move(message));
    return 1;
}

} // namespace

CFilePreviewCtrl::CFilePreviewCtrl(QWidget *parent)
    : QWidget(parent)
    , m_loader([](const QString &path, const std::atomic<bool> &cancelled) {
        return LoadPicture(path, nullptr, &cancelled);
    })
{
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPixmap placeholder = LanguageBitmap(kBitmapPlaceholder);
    if (!placeholder.isNull())
        m_placeholder = placeholder.scaled(kPlaceholderSize, kPlaceholderSize, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
}

CFilePreviewCtrl::~CFilePreviewCtrl()
{
    // The worker may still be running after this; its own share keeps the DECODE object alive
    // until it returns.
    CancelDecode();
}

// The tests run from cheap to costly: name, file kind and size, format, dimensions, and only then
// the pixels. Each refusal returns a null image and, if asked, a short reason.
QImage CFilePreviewCtrl::LoadPicture(const QString &path, QString *why, const std::atomic<bool> *pCancelled)
{
    auto refuse = [why](const char *reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return QImage();
    };
    if (path.isEmpty() || path.size() > kMaxFileNameLength)
        return refuse("name");
    // A device, a pipe or a folder is never opened.
    const QFileInfo info(path);
    if (!info.isFile())
        return refuse("not a file");
    if (info.size() <= 0 || info.size() > kMaxFileBytes)
        return refuse("file size");
    CancellableFile file(path, pCancelled);
    if (!file.open(QIODevice::ReadOnly))
        return refuse("not readable");
    QImageReader reader(&file);
    // The content decides the format, not the file name's extension, so the raster test below
    // applies to what the file really holds.
    reader.setDecideFormatFromContent(true);
    // This is a static setting in Qt: it holds for the image readers of the whole process, not
    // just this one.
    reader.setAllocationLimit(kAllocationLimitMB);
    if (!reader.canRead() || !IsRasterFormat(reader.format()))
        return refuse("no image");
    // The header's dimensions decide before a byte of pixels is decoded.
    const QSize size = reader.size();
    // Multiplied in 64 bits, as 65536 by 65536 would overflow an int. A format that reports no
    // size is refused here too.
    if (!size.isValid() || size.isEmpty() || static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
        return refuse("dimensions");
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refuse("decoding");
    return image;
}

// A picture that fits is centred at its own size, never enlarged. A 400x100 picture in a 200x100
// pane compares 40000 with 20000, so the width limits: the height becomes 50 and the rectangle (0,
// 25, 200, 50). A 100x400 picture there is limited by height and gives (87, 0, 25, 100).
QRect CFilePreviewCtrl::FitRect(int nWidth, int nHeight, int nImageWidth, int nImageHeight)
{
    if (nImageWidth <= 0 || nImageHeight <= 0 || nWidth <= 0 || nHeight <= 0)
        return QRect();
    if (nWidth >= nImageWidth && nHeight >= nImageHeight)
        return QRect((nWidth - nImageWidth) / 2, (nHeight - nImageHeight) / 2, nImageWidth, nImageHeight);
    // Compared as products, so no rounding of the two ratios decides.
    if (static_cast<qint64>(nImageWidth) * nHeight > static_cast<qint64>(nWidth) * nImageHeight) {
        const int height = static_cast<int>(static_cast<qint64>(nImageHeight) * nWidth / nImageWidth);
        return QRect(0, (nHeight - height) / 2, nWidth, height);
    }
    const int width = static_cast<int>(static_cast<qint64>(nImageWidth) * nHeight / nImageHeight);
    return QRect((nWidth - width) / 2, 0, width, nHeight);
}

QPoint CFilePreviewCtrl::PlaceholderPos(int nWidth, int nHeight)
{
    return QPoint(nWidth < kPlaceholderSize + 1 ? 0 : (nWidth - kPlaceholderSize) / 2,
                  nHeight < kPlaceholderSize + 1 ? 0 : (nHeight - kPlaceholderSize) / 2);
}

QPoint CFilePreviewCtrl::FileIconPos(int nWidth, int nHeight)
{
    // Centres the icon in the height less 50, which puts it above the name drawn in the middle. A
    // 200x250 pane gives (84, 84), so the icon's centre is at 100 and the name's at 125. Below a
    // height of 84 the icon stays at the top.
    return QPoint(nWidth < 34 ? 0 : nWidth / 2 - 16, nHeight - 50 < 34 ? 0 : (nHeight - 50) / 2 - 16);
}

void CFilePreviewCtrl::SetItem(const DOWNLOAD_ITEM *pItem, bool bReload)
{
    // The same download again keeps its picture or running decode, and the copied item is not
    // refreshed either, unless a reload is asked for.
    if (pItem && !bReload && m_item && m_item->URLID == pItem->URLID)
        return;
    Clear();
    if (pItem) {
        m_item = std::make_unique<DOWNLOAD_ITEM>(*pItem);
        m_shownID.store(pItem->URLID);
        StartDecode(pItem->FileName);
    }
    update();
}

void CFilePreviewCtrl::StartDecode(const QString &path)
{
    auto decode = std::make_shared<DECODE>();
    decode->path = path;
    decode->nWindowId = m_windowId.Get();
    decode->loader = m_loader;
    // The thread gets its own share through a raw pointer. Until the thread exists the unique_ptr
    // owns it, so a failed start frees it.
    auto held = std::make_unique<std::shared_ptr<DECODE>>(decode);
    const quint32 thread = ThreadLib::CreateThread(&PreviewDecodeThreadFunc, held.get());
    if (thread == 0)
        return;     // the name and icon stay
    held.release(); // the thread owns its share now
    ThreadLib::SetThreadName(thread, QStringLiteral("CFilePreviewCtrl-DecodeThread"));
    // The weak pointer lets a finished decode go; a stop request after that finds nothing and does
    // nothing.
    ThreadLib::SetStopRoutine(thread, [weak = std::weak_ptr<DECODE>(decode)] {
        if (auto running = weak.lock())
            running->cancelled.store(true);
    });
    m_decode = std::move(decode);
    // Resumed last, when the name, the stop routine and m_decode are in place.
    ThreadLib::ResumeThread(thread);
}

void CFilePreviewCtrl::CancelDecode()
{
    // The flag stops the worker, while the reset makes event turn down a picture that was already
    // posted when the cancel came.
    if (m_decode)
        m_decode->cancelled.store(true);
    m_decode.reset();
}

void CFilePreviewCtrl::SetSeveralSelected(bool bSeveral)
{
    // Asks for no repaint; the flag shows at the next one, and only while no item is set.
    m_severalSelected = bSeveral;
}

bool CFilePreviewCtrl::ClearIfShown(uint32_t nURLID)
{
    if (!m_item || m_item->URLID != nURLID)
        return false;
    Clear();
    update();
    return true;
}

void CFilePreviewCtrl::Clear()
{
    CancelDecode();
    m_item.reset();
    m_shownID.store(0);
    m_picture = QImage();
}

bool CFilePreviewCtrl::event(QEvent *event)
{
    if (event->type() != CPostedMessage::EventType())
        return QWidget::event(event);
    const auto *message = static_cast<CPostedMessage *>(event);
    const PREVIEW_PICTURE *result = message->Payload<PREVIEW_PICTURE>();
    // Only the decode still wanted shows its picture.
    if (message->Message() == UM_PREVIEW_PICTURE && result && result->decode == m_decode && m_decode) {
        // The decode is over, so nothing is left to cancel. A null picture is stored as well, and
        // paintEvent then stays with the name and icon.
        m_decode.reset();
        m_picture = result->picture;
        update();
    }
    return true;
}

void CFilePreviewCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), SkinColor(SKINCOLOR_PREVIEW));
    if (!m_placeholder.isNull())
        painter.drawPixmap(PlaceholderPos(w, h), m_placeholder);

    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(FitRect(w, h, m_picture.width(), m_picture.height()), m_picture);
        return;
    }
    painter.setFont(NameFont());
    painter.setPen(palette().color(QPalette::WindowText));
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (m_item) {
        const QString name = QFileInfo(m_item->FileName).fileName();
        if (name.isEmpty())
            return;
        // Cut in the middle, so a long name keeps its beginning and its extension.
        painter.drawText(rect(), flags, painter.fontMetrics().elidedText(name, Qt::ElideMiddle, w));
        FileTypeIcon(name).paint(&painter, QRect(FileIconPos(w, h), QSize(kFileIconSize, kFileIconSize)));
        return;
    }
    // A narrow pane breaks the message into lines rather than cutting it.
    painter.drawText(rect().adjusted(kMessageMargin, 0, -kMessageMargin, 0),
                     Qt::AlignCenter | Qt::TextWordWrap,
                     CLanguageText::Load(m_severalSelected ? text_ids::kTextSeveralDownloadsAreSelected190
                                                           : text_ids::kTextNoDownloadIsSelected));
}
