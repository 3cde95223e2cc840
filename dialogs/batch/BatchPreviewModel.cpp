/*
 * Presents one CBatchModel to a table view, either as checkable addresses or as pairs of file name
 * and new name. It stores no rows: data asks the batch for a row's text, and setData writes check
 * marks back into it. Because the batch sends no signals, its owner has to call Reset or
 * NamesChanged after changing it.
 */
#include "dialogs/batch/BatchPreviewModel.h"

#include "dialogs/batch/BatchModel.h"
#include "util/LanguageText.h"

namespace {

// Header texts: the address list's one column, the name list's two.
constexpr unsigned int kUrlHeader = 182;
constexpr unsigned int kNameHeaders[] = {183, 184};

} // namespace

CBatchPreviewModel::CBatchPreviewModel(CBatchModel &batch, KIND kind, QObject *parent)
    : QAbstractTableModel(parent)
    , m_batch(batch)
    , m_kind(kind)
{
}

void CBatchPreviewModel::Reset()
{
    // Nothing happens between the two calls because the batch has already changed; they make the
    // views drop what they know and ask for the row count again.
    beginResetModel();
    endResetModel();
}

void CBatchPreviewModel::NamesChanged()
{
    // Without rows the last index would be row -1, which is invalid.
    if (m_kind == KIND_NAMES && m_batch.RowCount() > 0)
        emit dataChanged(index(0, 1), index(m_batch.RowCount() - 1, 1), {Qt::DisplayRole});
}

int CBatchPreviewModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : m_batch.RowCount();
}

int CBatchPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_kind == KIND_URLS ? 1 : 2);
}

QVariant CBatchPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_batch.RowCount())
        return QVariant();
    const int row = index.row();
    if (m_kind == KIND_URLS) {
        if (role == Qt::DisplayRole)
            return m_batch.Url(row);
        if (role == Qt::CheckStateRole)
            return m_batch.IsChecked(row) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    return index.column() == 0 ? m_batch.UrlFileName(row) : m_batch.NewName(row);
}

bool CBatchPreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (m_kind != KIND_URLS || role != Qt::CheckStateRole || !index.isValid())
        return false;
    // Anything but Checked, including a partly checked state, unchecks the row.
    m_batch.SetChecked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags CBatchPreviewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Without this flag the view's delegate draws the check box but does not react to clicks on
    // it.
    if (m_kind == KIND_URLS && index.isValid())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant CBatchPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (m_kind == KIND_URLS)
        return section == 0 ? CLanguageText::Load(kUrlHeader) : QVariant();
    return section >= 0 && section < 2 ? CLanguageText::Load(kNameHeaders[section]) : QVariant();
}
