#pragma once

#include <QAbstractTableModel>

class CBatchModel;

// One of the batch dialog's two preview lists over the batch's rows: the
// addresses with their check boxes, or the names (the address's file name and
// the new name). Rows are computed when the view asks, so a range of a
// hundred thousand addresses shows at once.
class CBatchPreviewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum KIND { KIND_URLS, KIND_NAMES };

    CBatchPreviewModel(CBatchModel &batch, KIND kind, QObject *parent = nullptr);

    // After the batch's rows changed: every row anew.
    void Reset();
    // After the new names changed: column 1 of every row.
    void NamesChanged();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    CBatchModel &m_batch;
    const KIND m_kind;
};
