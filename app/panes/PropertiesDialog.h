#pragma once

#include "core/WindowRegistry.h"
#include "store/StoreObserver.h"

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <vector>

class CQNComboBox;
class CQNDownloadDoc;
class CQNObservable;
class CQNProgressBar;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

// The properties pane: the download selected in the list with its address,
// file name, category, priority, connection count, state, sizes, times and
// progress; file name, category, priority and connection count are changed
// in place and go to the store (the connection count also to the running
// job). With no or several selected downloads it shows one line instead.
//
// Store notices arrive on worker threads: the observer compares the shown id
// and posts (UM_PANE_STATUS, UM_PANE_REFRESH, UM_PANE_CLEAR); every control
// changes on the user-interface thread. Selection notices come from the list
// on the user-interface thread and are handled at once.
//
// Host (the download child frame; the document and the list view outlive the pane):
//   auto *pane = new CPropertiesDialog(doc, listView, dock);  // listView: the CQNDownloadView
//   dock->setWidget(pane);
// after a category change: pane->FillCategoryCombo(); after a skin change:
// pane->RefreshSkinBrush().
class CPropertiesDialog : public QWidget, public CStoreObserver
{
    Q_OBJECT

public:
    // Control ids, as the language file's dialog texts name them.
    enum : int { IDC_CATEGORY = 1028, IDC_PRIORITY = 1032 };

    // `pSelection` raises the list's selection notices (may be null); the pane
    // detaches from it when deleted, so it is deleted before the list view.
    CPropertiesDialog(CQNDownloadDoc &doc, CQNObservable *pSelection, QWidget *parent = nullptr);
    ~CPropertiesDialog() override;

    void FillCategoryCombo();
    void RefreshSkinBrush();
    // Reads the shown download again and fills the controls.
    void Refresh();
    void EnableByStatus(int32_t nStatus);
    uint32_t GetShownID() const { return m_shownID.load(); }
    uint32_t WindowId() const { return m_windowId.Get(); }

    int HandleNotice(const NOTIFY_RECORD &notice) override;

    // The controls, for the download child frame's layout and for tests.
    QLabel *MessageLabel() const { return m_message; }
    QLineEdit *AddressEdit() const { return m_address; }
    QLineEdit *FileNameEdit() const { return m_fileName; }
    QLineEdit *ConnectionsEdit() const { return m_connections; }
    QToolButton *SpinUp() const { return m_spinUp; }
    CQNComboBox *CategoryCombo() const { return m_category; }
    CQNComboBox *PriorityCombo() const { return m_priority; }
    CQNProgressBar *ProgressBar() const { return m_progress; }
    QLabel *ValueLabel(int nControlID) const;
    // The rows' labels with the dialog text id of each (dialog kDialogID).
    const std::vector<std::pair<int, QLabel *>> &Labels() const { return m_labels; }
    static constexpr unsigned int kDialogID = 176;
    bool DetailsShown() const { return m_detailsShown; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    QLabel *Label(int nLabelID, QWidget *parent);
    void FillPriorityTexts();
    // After a language switch: the labels, the message and the shown values.
    void ReloadTexts();
    QLabel *AddValue(QGridLayout *grid, int nRow, int nColumn, int nLabelID, int nControlID);
    void FillCategoryBranch(uint32_t nCatID);
    void ShowDetails(bool bShow);
    void ShowMessage(unsigned int nTextID);
    void OnSelection(const std::vector<uint32_t> &ids);
    void OnClear();
    void SelectCategory(uint32_t nCatID);
    void SetConnectionText(uint32_t nCount);
    void ApplyConnections();
    void StepConnections(int nStep);
    void ApplyPriority();
    void ApplyCategory();
    void ApplyFileName();
    void ApplyAll();
    void Post(uint32_t nMessage, quint64 wParam = 0);

    CQNDownloadDoc &m_doc;
    CQNObservable *m_selection;
    std::atomic<uint32_t> m_shownID {0};
    uint32_t m_lastID = 0;
    int32_t m_lastStatus = -1;
    uint32_t m_connectionCount = 1;
    bool m_detailsShown = false;
    unsigned int m_messageID = 0; // the text the message line shows
    bool m_spinAllowed = true;    // what resuming and streaming allow

    QLabel *m_message = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_fileName = nullptr;
    CQNComboBox *m_category = nullptr;
    CQNComboBox *m_priority = nullptr;
    QLineEdit *m_connections = nullptr;
    QToolButton *m_spinUp = nullptr;
    QToolButton *m_spinDown = nullptr;
    CQNProgressBar *m_progress = nullptr;
    QLabel *m_remark = nullptr;
    std::vector<std::pair<int, QLabel *>> m_values;
    std::vector<std::pair<int, QLabel *>> m_labels; // dialog text id, label
    std::vector<QWidget *> m_details;
    CWindowId m_windowId {this};
};
