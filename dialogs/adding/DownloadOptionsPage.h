#pragma once

#include <QWidget>
#include <functional>

class CAccountStore;
class CSettings;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QSpinBox;

// What the batch dialog's and the site-leech dialog's options pages share:
// the download folder and its browse button, the login with user name,
// password and the site-account chooser, priority, connections and how the
// downloads start. Each page makes these controls in its own order and of its
// own kinds and lays them out its own way; this page fills them from the
// settings, keeps the login's controls in step and reads them.
class CDownloadOptionsPage : public QWidget
{
    Q_OBJECT

public:
    // The site accounts the account button chooses from, and how they are saved
    // when the chooser changes them; without them the button stays hidden.
    void SetAccounts(CAccountStore *accounts, std::function<void()> save);

    // Without surrounding blanks.
    QString Folder() const;
    void SetFolder(const QString &folder);
    bool Login() const;
    QString UserName() const;
    QString Password() const;
    // 0-4 = priority 1-5, 5 = not set.
    int Priority() const;
    int Connections() const;
    // 1 start now, 2 add only, 3 schedule.
    int StartOption() const;

    QSpinBox *ConnectionsBox() const { return m_controls.pConnections; }

protected:
    // The page's own controls of the shared options.
    struct CONTROLS
    {
        QLineEdit *pFolder = nullptr;
        QAbstractButton *pBrowse = nullptr;
        QCheckBox *pLogin = nullptr;
        QLineEdit *pUserName = nullptr;
        QLineEdit *pPassword = nullptr;
        QAbstractButton *pAccount = nullptr;
        QComboBox *pPriority = nullptr;
        QSpinBox *pConnections = nullptr;
        QButtonGroup *pStart = nullptr;
    };

    // Texts come from the dialog `nDialogID` of the language file.
    CDownloadOptionsPage(unsigned int nDialogID, QWidget *parent);

    // The three start choices as radio buttons of the page in `group`, in a
    // row to lay out.
    QHBoxLayout *MakeStartRow(QButtonGroup *group);
    // Fills the controls from the settings and connects them; once, after the
    // page made them and its start row.
    void SetUpControls(const CONTROLS &controls, const CSettings &settings);

private:
    void OnLoginCheck();
    void OnBrowse();
    void OnChooseAccount();

    unsigned int m_dialogID;
    CONTROLS m_controls;
    CAccountStore *m_accounts = nullptr;
    std::function<void()> m_saveAccounts;
};
