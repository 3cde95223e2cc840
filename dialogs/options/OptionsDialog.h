#pragma once

#include "dialogs/options/DocumentOptionsServices.h"
#include "dialogs/options/OptionsApply.h"
#include "dialogs/options/OptionsPageValues.h"

#include <QDialog>
#include <functional>
#include <vector>

class CAccountStore;
class CCategoryOptionsDialog;
class CPasswordsOptionsDialog;
class COptionsPage;
class CQNDownloadDoc;
class CSchedulerOptionsDialog;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The options dialog: a tree of pages on the left, the chosen page on the
// right, and OK, Cancel, Apply and Defaults. Every page loads its values from
// the document's settings when the dialog opens; Apply (COptionsApply) writes
// them back and makes the running services follow. OK is Apply and then
// closing when Apply went through; Cancel closes without applying. What acts
// at once stays after Cancel: site-account changes, removing the completed
// downloads, and the built-in categories restored by Defaults.
//
// The main window opens it modally for command 32826:
//   COptionsDialog dialog(doc, accounts, [this] { ApplyDisplayOptions(); }, this);
//   if (dialog.exec() == QDialog::Accepted) ApplyDisplayOptions();
class COptionsDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 137;
    static constexpr unsigned int kTree = 1010, kApply = 1034, kDefaults = 1011;

    // `doc`: settings, store and services the pages edit (it outlives the
    // dialog). `accounts`: the site accounts the passwords page changes and
    // saves at once. `applyDisplayOptions`: the main window's toolbar look
    // and graph colours, run by every Apply that went through (may be empty).
    COptionsDialog(CQNDownloadDoc &doc, CAccountStore &accounts, std::function<void()> applyDisplayOptions,
                   QWidget *parent = nullptr);
    ~COptionsDialog() override;

    // Every page calls this (through its changed signal) when the user
    // changes a value.
    void EnableApply(bool bEnable);
    bool IsApplyEnabled() const;

    // Apply; true when it went through (the dialog may then close).
    bool OnApply();
    void OnDefaults();

    // Shows the page whose title equals the text (exactly); false when none does.
    bool SelectPage(const QString &title);
    COptionsPage *CurrentPage() const;
    const std::vector<COptionsPage *> &Pages() const { return m_pages; }
    QTreeWidget *Tree() const { return m_tree; }
    const OPTIONS_PAGE_VALUES &Values() const { return m_values; }
    CPasswordsOptionsDialog *PasswordsPage() const { return m_passwords; }
    CSchedulerOptionsDialog *SchedulerPage() const { return m_scheduler; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildTree();
    void LoadPages(const CSettings &settings);
    void ShowAllValues();
    void ReadAllValues();
    void OnTreeSelection(QTreeWidgetItem *item);

    CQNDownloadDoc &m_doc;
    CDocumentOptionsServices m_services;
    OPTIONS_PAGE_VALUES m_values;
    std::vector<COptionsPage *> m_pages; // tree order
    COptionsPage *m_completion = nullptr;
    CCategoryOptionsDialog *m_categories = nullptr;
    CPasswordsOptionsDialog *m_passwords = nullptr;
    CSchedulerOptionsDialog *m_scheduler = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTreeWidgetItem *m_root = nullptr;
    QTreeWidgetItem *m_lastPageItem = nullptr;
    QStackedWidget *m_stack = nullptr;
    QPushButton *m_apply = nullptr;
    bool m_bCloseAllowed = true;
};
