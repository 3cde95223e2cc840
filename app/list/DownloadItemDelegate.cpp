/*
 * Paints the list's cells from the list service's rows and keeps the pictures they need. paint
 * fills the cell, looks the row up and hands the icon and progress columns to their own methods,
 * while the other columns draw the model's text. The icon is the file type's for a completed
 * download whose file exists, otherwise a language picture, with a drawn disc as the last resort.
 * File icons are cached by key, so rows with the same extension share one lookup.
 */
#include "app/list/DownloadItemDelegate.h"

#include "core/list/ListColumns.h"
#include "core/list/ListService.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/ProgressBar.h"
#include "dialogs/common/SkinColors.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>

namespace {

// The download view fixes its rows at the same height, so the two values belong together.
constexpr int kRowHeight = 22;

} // namespace

CDownloadItemDelegate::CDownloadItemDelegate(CListService &service, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_service(service)
{
    LoadStatusIcons();
}

unsigned int CDownloadItemDelegate::StatusIconId(int status)
{
    // Indexed by the status number, so the order of the ids must follow the status numbering.
    static constexpr unsigned int kIds[8] = {302, 309, 298, 307, 305, 319, 299, 301};
    return status >= 0 && status < 8 ? kIds[status] : 0;
}

void CDownloadItemDelegate::LoadStatusIcons()
{
    for (int status = 0; status < 8; ++status)
        m_statusIcons[status] = LanguageIcon(StatusIconId(status));
    m_defaultIcon = LanguageIcon(kDefaultIconId);
}

QColor CDownloadItemDelegate::BarColor()
{
    return ColorFromRef(0xD6A769);
}

// "dl/Report.PDF" gives "a.pdf", and "readme", which has no dot, gives "a.readme". "dl/Setup.EXE"
// stays as it is, so each program file has a cache entry of its own.
QString CDownloadItemDelegate::IconKey(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot >= 0 ? name.mid(dot + 1) : name).toLower();
    if (extension == QLatin1String("exe"))
        return fileName;
    return QStringLiteral("a.") + extension;
}

QColor CDownloadItemDelegate::StatusColor(int status)
{
    switch (status) {
    case STATUS_FAILED:
        return QColor(0xD0, 0x3A, 0x2F);
    case STATUS_STOPPED:
        return QColor(0x8A, 0x8A, 0x8A);
    case STATUS_COMPLETED:
        return QColor(0x3C, 0xA0, 0x4A);
    case STATUS_QUEUED:
        return QColor(0xE0, 0xA0, 0x20);
    case STATUS_NOT_STARTED:
        return QColor(0xB8, 0xC4, 0xD0);
    case STATUS_SCHEDULED:
        return QColor(0x7A, 0x5C, 0xC8);
    case STATUS_CONNECTING:
        return QColor(0x40, 0xB0, 0xD0);
    case STATUS_DOWNLOADING:
        return QColor(0x2A, 0x7A, 0xD6);
    default:
        return QColor(Qt::transparent);
    }
}

QSize CDownloadItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kRowHeight);
    return size;
}

QIcon CDownloadItemDelegate::FileIcon(const QString &fileName) const
{
    const QString key = IconKey(fileName);
    const auto it = m_icons.constFind(key);
    if (it != m_icons.constEnd())
        return *it;
    static const QMimeDatabase mimeTypes;
    // The match goes by name and reads no file, so the made-up "a.pdf" is enough to find the type.
    const QMimeType type = mimeTypes.mimeTypeForFile(key, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    // A null icon is stored as well, so a type the theme lacks is not looked up at each paint;
    // PaintIcon then falls back to the status picture.
    m_icons.insert(key, icon);
    return icon;
}

void CDownloadItemDelegate::PaintIcon(QPainter *painter, const QRect &rect, const LIST_ROW &row) const
{
    // In a 22-pixel cell at y = 0 the centre is 10, so the box covers 3 to 18 and leaves three
    // pixels free above and below.
    const QRect box(rect.x() + 2, rect.center().y() - 7, 16, 16);
    if (row.Status == STATUS_COMPLETED && row.bFileExists) {
        const QIcon icon = FileIcon(row.FileName);
        if (!icon.isNull()) {
            icon.paint(painter, box);
            return;
        }
    }
    // Guards the index into the status pictures below: a status outside their range leaves the
    // cell with its fill alone.
    if (row.Status < 0 || row.Status > STATUS_DOWNLOADING)
        return;
    // The language's status picture; a finished download whose file is gone
    // gets the default picture.
    const QIcon &picture =
        row.Status == STATUS_COMPLETED && !row.bFileExists ? m_defaultIcon : m_statusIcons[row.Status];
    if (!picture.isNull()) {
        picture.paint(painter, box);
        return;
    }
    // Without a language picture: a disc in the status colour, hollow for a
    // finished download whose file is gone.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor color = StatusColor(row.Status);
    painter->setPen(color.darker(130));
    if (row.Status == STATUS_COMPLETED && !row.bFileExists)
        painter->setBrush(Qt::NoBrush);
    else
        painter->setBrush(color);
    // Insetting the 16-pixel box by 2.5 on each side leaves a disc 11 pixels across.
    painter->drawEllipse(QRectF(box).adjusted(2.5, 2.5, -2.5, -2.5));
    painter->restore();
}

void CDownloadItemDelegate::PaintProgress(QPainter *painter, const QRect &rect, const LIST_ROW &row) const
{
    QRect cell = rect.adjusted(1, 1, -1, -1);
    // Tested before the status, so a download that cannot be resumed shows this text in every
    // state, in place of a bar.
    if (row.CanbeResumed == 0) {
        const QString text = CLanguageText::Load(row.IsStreaming ? text_ids::kTextLiveStreamCannotBeResumed
                                                                 : text_ids::kTextCannotBeResumed);
        DrawTextCell(*painter, Qt::black, Qt::white, text, cell, Qt::AlignCenter | Qt::TextSingleLine);
        return;
    }
    const int percent = ProgressPercent(row.TotalBytesReceived, row.Size);
    // The bar belongs to a running download; at 100 percent or in another state the cell stays
    // empty.
    if (row.Status != STATUS_DOWNLOADING || percent == 100)
        return;
    // The part of the label over the fill takes the colour that reads on it.
    DrawProgressCell(*painter, Qt::black, ReadableTextColor(BarColor()), cell, percent, BarColor(),
                     BarColor());
}

void CDownloadItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QColor fill = selected ? SkinColor(SKINCOLOR_ROW_SELECTED)
                                 : SkinColor(index.row() % 2 ? SKINCOLOR_ROW_ODD : SKINCOLOR_ROW_EVEN);
    // Filled before the row is looked up, so an index the service has no row for still gets its
    // background.
    painter->fillRect(option.rect, fill);
    const LIST_ROW *row = m_service.GetRow(index.row());
    if (!row)
        return;
    switch (index.column()) {
    case LIST_COLUMN_ICON:
        PaintIcon(painter, option.rect, *row);
        return;
    case LIST_COLUMN_PROGRESS:
        PaintProgress(painter, option.rect, *row);
        return;
    default:
        break;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const QRect textRect = option.rect.adjusted(3, 1, -3, -1);
    const int flags = index.data(Qt::TextAlignmentRole).toInt() | Qt::TextSingleLine;
    painter->save();
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    // A text too long for the cell ends in an ellipsis instead of being cut in the middle of a
    // letter.
    painter->drawText(textRect, flags, option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}
