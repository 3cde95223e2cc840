/*
 * Answers a view's questions straight from the list service, with column alignment as the only
 * display state kept here. The constructor registers the model as the service's row observer and
 * the destructor takes it off again, so the service must outlive the model. Structural changes
 * come in as Begin and End pairs that map to Qt's own, and the rows must change between the two
 * calls. Changed contents come in through RowsChanged and CellsChanged and leave as dataChanged
 * signals.
 */
#include "core/list/DownloadListModel.h"

#include "util/LanguageText.h"

CDownloadListModel::CDownloadListModel(CListService &service, QObject *parent)
    : QAbstractTableModel(parent)
    , m_service(service)
{
    for (int c = 0; c < kListColumnCount; ++c)
        m_align[c] = kListColumns[c].nAlign;
    m_service.SetRowObserver(this);
}

CDownloadListModel::~CDownloadListModel()
{
    m_service.SetRowObserver(nullptr);
}

int CDownloadListModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows under a cell, so a valid parent must give 0.
    return parent.isValid() ? 0 : static_cast<int>(m_service.GetCount());
}

int CDownloadListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kListColumnCount;
}

QVariant CDownloadListModel::data(const QModelIndex &index, int role) const
{
    // This also bounds the row and column by the current counts, which the alignment lookup below
    // needs, as it does no check of its own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_service.GetCellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ToQtAlignment(m_align[index.column()]) | Qt::AlignVCenter);
    case URLIDRole:
        return m_service.GetItemId(index.row());
    default:
        return {};
    }
}

QVariant CDownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kListColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return CLanguageText::Load(kListColumns[section].nTextID);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ToQtAlignment(m_align[section]) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags CDownloadListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void CDownloadListModel::SetColumnAlign(int column, ListAlign align)
{
    if (column < 0 || column >= kListColumnCount || m_align[column] == align)
        return;
    m_align[column] = align;
    emit headerDataChanged(Qt::Horizontal, column, column);
    // Without rows there is no last index to name, so only the header is told.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::TextAlignmentRole});
}

Qt::Alignment CDownloadListModel::ToQtAlignment(ListAlign align)
{
    switch (align) {
    case LISTALIGN_CENTRE:
        return Qt::AlignHCenter;
    case LISTALIGN_RIGHT:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

void CDownloadListModel::BeginReset()
{
    // Qt needs this call before the rows change and EndReset after, so that views drop their old
    // indexes; the insert and remove pairs follow the same order.
    beginResetModel();
}
void CDownloadListModel::EndReset()
{
    endResetModel();
}
void CDownloadListModel::BeginInsert(int nRow)
{
    beginInsertRows(QModelIndex(), nRow, nRow);
}
void CDownloadListModel::EndInsert()
{
    endInsertRows();
}
void CDownloadListModel::BeginRemove(int nFirst, int nLast)
{
    beginRemoveRows(QModelIndex(), nFirst, nLast);
}
void CDownloadListModel::EndRemove()
{
    endRemoveRows();
}

void CDownloadListModel::RowsChanged(int nFirst, int nLast)
{
    if (nFirst < 0 || nLast < nFirst)
        return;
    // A view repaints its whole viewport for a range but only the cell for a
    // single index: a few changed rows are told cell by cell, so a progress
    // tick repaints just the visible cells that changed.
    constexpr int kCellByCellRows = 64;
    // Rows 0 to 63 still go cell by cell, while rows 0 to 64 go out as one range.
    if (nLast - nFirst >= kCellByCellRows) {
        emit dataChanged(index(nFirst, 0), index(nLast, LIST_COLUMN_COUNT - 1));
        return;
    }
    for (int row = nFirst; row <= nLast; ++row) {
        for (int column = 0; column < kListColumnCount; ++column) {
            const QModelIndex cell = index(row, column);
            emit dataChanged(cell, cell);
        }
    }
}

void CDownloadListModel::CellsChanged(int nRow, uint32_t nColumns)
{
    // One index at a time: a view repaints just that cell for it.
    for (int column = 0; column < kListColumnCount; ++column) {
        // Bit 0 stands for column 0, so a mask of 5 signals columns 0 and 2.
        if (nColumns & (1u << column)) {
            const QModelIndex cell = index(nRow, column);
            emit dataChanged(cell, cell);
        }
    }
}
