#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

class CListService;
struct LIST_ROW;

// Draws the download list's rows: the row fill in the skin's colours, the
// cell texts, the icon cell and the progress cell (with the progress bar's
// cell drawing). Everything it reads comes from the list service's rows.
class CDownloadItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CDownloadItemDelegate(CListService &service, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The colour of the bar in the list.
    static QColor BarColor();
    // The icon key of a finished file: "a." + lower-case extension, the full
    // path for a program file.
    static QString IconKey(const QString &fileName);
    // The status glyph's colour.
    static QColor StatusColor(int status);
    // The language file's picture id of a status (0-7), and of a finished
    // download whose file is gone; 0 for any other status.
    static unsigned int StatusIconId(int status);
    static constexpr unsigned int kDefaultIconId = 317;
    // Takes the status pictures of the loaded language again.
    void LoadStatusIcons();

private:
    void PaintIcon(QPainter *painter, const QRect &rect, const LIST_ROW &row) const;
    void PaintProgress(QPainter *painter, const QRect &rect, const LIST_ROW &row) const;
    QIcon FileIcon(const QString &fileName) const;

    CListService &m_service;
    mutable QHash<QString, QIcon> m_icons;
    QIcon m_statusIcons[8];
    QIcon m_defaultIcon;
};
