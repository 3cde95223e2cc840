#pragma once

#include "core/NewDownloadValues.h"
#include "core/WindowRegistry.h"
#include "util/CategoryFolderSource.h"

#include <QWidget>
#include <functional>
#include <memory>

class CAccountStore;
class CCategoryEditing;
class CCheckTable;
class CDownloadStore;
class CSettings;
class IPageResolver;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
struct CHECK_URL_RESULT;

// The settings page of the new-download dialog: address, file name, folder,
// category, comment, login, connections, priority and start choice, and the
// URL check that fills name, size and category while the dialog is open.
// Checks report only through posts to this page by its window id, so a check
// that outlives the dialog reaches nothing.
class CTabNewSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogId = 205;
    // The cancel's wait for running checks: rounds of this many milliseconds.
    static constexpr int kCloseWaitRounds = 3;
    static constexpr int kCloseWaitMs = 5000;

    CTabNewSettings(CSettings &settings, ICategoryFolderSource &categories, IPageResolver *resolver,
                    QWidget *parent = nullptr);
    ~CTabNewSettings() override;

    // The page's start with the caller's values (the dialog's start).
    void Init(const NEW_DOWNLOAD_VALUES &values, bool autoCategorize);
    // The values as the controls hold them.
    NEW_DOWNLOAD_VALUES Values();
    void SetAutoCategorize(bool on) { m_autoCategorize = on; }

    // The first URL of a pasted list: the text from the first URL start to
    // the second, CR, LF and tab removed; false with fewer than two starts.
    static bool SplitPastedURLs(const QString &text, QString &first);
    // A login between "://" and the host ("user:password@"): taken out of the
    // URL; false when there is none.
    static bool TakeURLCredentials(QString &url, QString &user, QString &password);

    void ApplyCategoryForFile();
    void FillCategoryCombo();
    // The category menu (shown with a store: the document's that the dialog
    // runs over, or the one a test sets) and its commands on the chosen category.
    void SetCategoryStore(CDownloadStore *pStore);
    void OnCategoryMenu();
    void OnAddCategory();
    void OnEditCategory();
    void OnDeleteCategory();
    void StartCheckURL();
    void AbortChecks();
    // Cancel: stops every check and waits for them (bounded); true when all ended.
    bool CloseChecks(int rounds = kCloseWaitRounds, int waitMs = kCloseWaitMs);
    bool IsChecking() const { return m_runningChecks > 0; }

    // The account button runs the site-account chooser over these accounts;
    // save writes them when the chooser changed them. Null: no chooser.
    void SetAccounts(CAccountStore *accounts, std::function<void()> save);
    // Tests replace the check's clients and waits.
    void SetCheckTimeout(uint32_t seconds) { m_checkTimeout = seconds; }

    // Widgets the dialog and tests reach.
    QLineEdit *URLEdit() const { return m_url; }
    QLineEdit *FileNameEdit() const { return m_fileName; }
    QLineEdit *FolderEdit() const { return m_folder; }
    QLineEdit *UserEdit() const { return m_user; }
    QLineEdit *PasswordEdit() const { return m_password; }
    QCheckBox *LoginCheck() const { return m_login; }
    QComboBox *CategoryCombo() const { return m_category; }
    QToolButton *CategoryMenuButton() const { return m_categoryMenu; }
    QLabel *StatusLabel() const { return m_status; }
    QLabel *SizeLabel() const { return m_size; }
    QPushButton *CheckButton() const { return m_check; }
    QPushButton *AccountButton() const { return m_account; }

signals:
    // A check started (true) or the last running check ended (false).
    void checkRunning(bool running);

protected:
    bool event(QEvent *event) override;

private:
    void BuildLayout();
    void OnURLChanged();
    void OnFileNameChanged();
    void ApplyLogin();
    void OnCategorySelected(int index);
    void OnBrowse();
    void OnAccount();
    void OnCheckMessage(uint32_t message, quint64 serial, const CHECK_URL_RESULT &result);
    void SelectCategoryId(uint32_t id);
    void ChooseCategory(uint32_t id);
    CCategoryEditing Editing();
    QString DownloadDir() const;

    CSettings &m_settings;
    ICategoryFolderSource &m_categories;
    IPageResolver *m_resolver;
    QList<CATEGORY_FOLDER_ENTRY> m_tree;
    NEW_DOWNLOAD_VALUES m_values; // what the controls do not hold
    bool m_autoCategorize = false;
    QString m_derivedName; // the name last taken from the address
    bool m_filling = false;
    std::shared_ptr<CCheckTable> m_checks;
    quint64 m_checkSerial = 0;
    int m_runningChecks = 0;
    uint32_t m_checkTimeout = 5;
    std::function<bool(const QString &, QString &, QString &)> m_chooseAccount;

    QLineEdit *m_url = nullptr;
    QLineEdit *m_fileName = nullptr;
    QLabel *m_fileIcon = nullptr;
    QLabel *m_size = nullptr;
    QLineEdit *m_folder = nullptr;
    QComboBox *m_category = nullptr;
    QToolButton *m_categoryMenu = nullptr;
    CDownloadStore *m_store = nullptr;
    QLineEdit *m_comment = nullptr;
    QSpinBox *m_connections = nullptr;
    QComboBox *m_priority = nullptr;
    QCheckBox *m_login = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_account = nullptr;
    QPushButton *m_check = nullptr;
    QButtonGroup *m_start = nullptr;
    QLabel *m_status = nullptr;
    CWindowId m_windowId {this};
};
