#pragma once

#include "core/list/ListColumns.h"
#include "core/list/ListService.h"

#include <QAbstractTableModel>

// The download list as a table model over the list service's rows. It reads
// only the rows the service holds (copied display fields), never the store;
// the service tells it of every change to the rows (IListRowObserver), which
// it passes on as resets, row inserts and removes, and changed ranges.
class CDownloadListModel : public QAbstractTableModel, public IListRowObserver
{
    Q_OBJECT

public:
    // Extra role: the download id of the row.
    static constexpr int URLIDRole = Qt::UserRole + 1;

    explicit CDownloadListModel(CListService &service, QObject *parent = nullptr);
    ~CDownloadListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    CListService &Service() const { return m_service; }
    void SetColumnAlign(int column, ListAlign align);
    static Qt::Alignment ToQtAlignment(ListAlign align);

    void BeginReset() override;
    void EndReset() override;
    void BeginInsert(int nRow) override;
    void EndInsert() override;
    void BeginRemove(int nFirst, int nLast) override;
    void EndRemove() override;
    void RowsChanged(int nFirst, int nLast) override;
    void CellsChanged(int nRow, uint32_t nColumns) override;

private:
    CListService &m_service;
    ListAlign m_align[LIST_COLUMN_COUNT];
};
