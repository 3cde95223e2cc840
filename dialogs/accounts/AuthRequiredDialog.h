#pragma once

#include <QDialog>
#include <functional>

class CAccountStore;
class QLineEdit;

// The login prompt of a download whose server asks for a login and for whose
// site no account is saved: user name and password, and the saved accounts to
// pick from or to save this login to. Shown window-modal by the login prompt
// bridge on the UI thread while the connection thread waits.
class CAuthRequiredDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogId = 245;

    // accounts may be null (no pick or save buttons work then).
    CAuthRequiredDialog(const QString &site, const QString &url, const QString &user, const QString &password,
                        CAccountStore *accounts, std::function<void()> saveAccounts,
                        QWidget *parent = nullptr);

    QString UserName() const;
    QString Password() const;
    QLineEdit *UserEdit() const { return m_user; }
    QLineEdit *PasswordEdit() const { return m_password; }

private:
    // Runs the account chooser; with a proposal the editor opens at once.
    void ChooseAccount(bool propose);

    QString m_site;
    CAccountStore *m_accounts;
    std::function<void()> m_saveAccounts;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
};
