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
    void SetAutoCategorize(bool on) { m_bAutoCategorize = on; }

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
    bool IsChecking() const { return m_nRunningChecks > 0; }

    // The account chooser for the account button: site, user, password in/out;
    // true on OK. Without one the button does nothing.
    void SetAccountChooser(std::function<bool(const QString &, QString &, QString &)> choose)
    {
        m_chooseAccount = std::move(choose);
    }
    // The account button runs the site-account chooser over these accounts;
    // save writes them when the chooser changed them. Null: no chooser.
    void SetAccounts(CAccountStore *accounts, std::function<void()> save);
    // Tests replace the check's clients and waits.
    void SetCheckTimeout(uint32_t seconds) { m_nCheckTimeout = seconds; }

    // Widgets the dialog and tests reach.
    QLineEdit *URLEdit() const { return m_pURL; }
    QLineEdit *FileNameEdit() const { return m_pFileName; }
    QLineEdit *FolderEdit() const { return m_pFolder; }
    QLineEdit *UserEdit() const { return m_pUser; }
    QLineEdit *PasswordEdit() const { return m_pPassword; }
    QCheckBox *LoginCheck() const { return m_pLogin; }
    QComboBox *CategoryCombo() const { return m_pCategory; }
    QToolButton *CategoryMenuButton() const { return m_pCategoryMenu; }
    QSpinBox *ConnectionSpin() const { return m_pConnections; }
    QLabel *StatusLabel() const { return m_pStatus; }
    QLabel *SizeLabel() const { return m_pSize; }
    QPushButton *CheckButton() const { return m_pCheck; }
    QPushButton *AccountButton() const { return m_pAccount; }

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
    IPageResolver *m_pResolver;
    QList<CATEGORY_FOLDER_ENTRY> m_tree;
    NEW_DOWNLOAD_VALUES m_values; // what the controls do not hold
    bool m_bAutoCategorize = false;
    QString m_strDerivedName; // the name last taken from the address
    bool m_bFilling = false;
    std::shared_ptr<CCheckTable> m_checks;
    quint64 m_nCheckSerial = 0;
    int m_nRunningChecks = 0;
    uint32_t m_nCheckTimeout = 5;
    std::function<bool(const QString &, QString &, QString &)> m_chooseAccount;

    QLineEdit *m_pURL = nullptr;
    QLineEdit *m_pFileName = nullptr;
    QLabel *m_pFileIcon = nullptr;
    QLabel *m_pSize = nullptr;
    QLineEdit *m_pFolder = nullptr;
    QComboBox *m_pCategory = nullptr;
    QToolButton *m_pCategoryMenu = nullptr;
    CDownloadStore *m_pStore = nullptr;
    QLineEdit *m_pComment = nullptr;
    QSpinBox *m_pConnections = nullptr;
    QComboBox *m_pPriority = nullptr;
    QCheckBox *m_pLogin = nullptr;
    QLineEdit *m_pUser = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QPushButton *m_pAccount = nullptr;
    QPushButton *m_pCheck = nullptr;
    QButtonGroup *m_pStart = nullptr;
    QLabel *m_pStatus = nullptr;
    CWindowId m_windowId{this};
};
