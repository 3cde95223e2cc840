#pragma once

#include <QWidget>
#include <functional>

class CAccountStore;
class CSettings;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The batch dialog's options page: what every download of the batch shares
// (folder, login, priority, connections, how they start). It starts from the
// settings and saves nothing.
class CTabAdvancedOptions : public QWidget
{
    Q_OBJECT

public:
    explicit CTabAdvancedOptions(const CSettings &settings, QWidget *parent = nullptr);

    // The site accounts the account button chooses from, and how they are saved
    // when the chooser changes them; without them the button stays hidden.
    void SetAccounts(CAccountStore *accounts, std::function<void()> save);

    QString Caption() const;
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

    QCheckBox *LoginBox() const { return m_login; }
    QSpinBox *ConnectionsBox() const { return m_connections; }

private:
    void OnLoginCheck();
    void OnBrowse();
    void OnChooseAccount();

    QLineEdit *m_folder;
    QCheckBox *m_login;
    QLineEdit *m_userName;
    QLineEdit *m_password;
    QPushButton *m_account;
    QButtonGroup *m_start;
    QCheckBox *m_notice;
    QComboBox *m_priority;
    QSpinBox *m_connections;
    CAccountStore *m_pAccounts = nullptr;
    std::function<void()> m_saveAccounts;
};
