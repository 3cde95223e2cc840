#include "app/panes/FilePreviewCtrl.h"

#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/SkinColors.h"
#include "util/LanguageText.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>

namespace {

constexpr unsigned int kBitmapPlaceholder = 188;
constexpr unsigned int kTextNoSelection = 177;
constexpr unsigned int kTextSeveral = 190;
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

} // namespace

CFilePreviewCtrl::CFilePreviewCtrl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPixmap placeholder = LanguageBitmap(kBitmapPlaceholder);
    if (!placeholder.isNull())
        m_placeholder = placeholder.scaled(kPlaceholderSize, kPlaceholderSize, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
}

QImage CFilePreviewCtrl::LoadPicture(const QString &path, QString *why)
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
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMB);
    if (!reader.canRead() || !IsRasterFormat(reader.format()))
        return refuse("no image");
    // The header's dimensions decide before a byte of pixels is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
        return refuse("dimensions");
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refuse("decoding");
    return image;
}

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
    return QPoint(nWidth < 34 ? 0 : nWidth / 2 - 16, nHeight - 50 < 34 ? 0 : (nHeight - 50) / 2 - 16);
}

void CFilePreviewCtrl::SetItem(const DOWNLOAD_ITEM *pItem, bool bReload)
{
    if (pItem) {
        {
            CLockGuard hold(m_lock);
            if (!bReload && m_pItem && m_pItem->URLID == pItem->URLID)
                return;
        }
        // Decoded outside the lock, so a deletion notice never waits for it.
        QImage picture = LoadPicture(pItem->FileName);
        CLockGuard hold(m_lock);
        ClearLocked();
        m_pItem = std::make_unique<DOWNLOAD_ITEM>(*pItem);
        m_picture = std::move(picture);
    } else {
        CLockGuard hold(m_lock);
        ClearLocked();
    }
    update();
}

void CFilePreviewCtrl::SetSeveralSelected(bool bSeveral)
{
    CLockGuard hold(m_lock);
    m_bSeveralSelected = bSeveral;
}

bool CFilePreviewCtrl::ClearIfShown(uint32_t nURLID)
{
    CLockGuard hold(m_lock);
    if (!m_pItem || m_pItem->URLID != nURLID)
        return false;
    ClearLocked();
    return true;
}

uint32_t CFilePreviewCtrl::GetShownID()
{
    CLockGuard hold(m_lock);
    return m_pItem ? m_pItem->URLID : 0;
}

bool CFilePreviewCtrl::HasPicture()
{
    CLockGuard hold(m_lock);
    return !m_picture.isNull();
}

void CFilePreviewCtrl::ClearLocked()
{
    m_pItem.reset();
    m_picture = QImage();
}

void CFilePreviewCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), SkinColor(SKINCOLOR_PREVIEW));
    if (!m_placeholder.isNull())
        painter.drawPixmap(PlaceholderPos(w, h), m_placeholder);

    CLockGuard hold(m_lock);
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(FitRect(w, h, m_picture.width(), m_picture.height()), m_picture);
        return;
    }
    painter.setFont(NameFont());
    painter.setPen(palette().color(QPalette::WindowText));
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (m_pItem) {
        const QString name = QFileInfo(m_pItem->FileName).fileName();
        if (name.isEmpty())
            return;
        painter.drawText(rect(), flags, painter.fontMetrics().elidedText(name, Qt::ElideMiddle, w));
        FileTypeIcon(name).paint(&painter, QRect(FileIconPos(w, h), QSize(kFileIconSize, kFileIconSize)));
        return;
    }
    painter.drawText(rect(), flags,
                     CLanguageText::Load(m_bSeveralSelected ? kTextSeveral : kTextNoSelection));
}
