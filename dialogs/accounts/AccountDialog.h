#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// One site account: site, user name and password. OK only with all three; the
// site is lower-cased, must begin with http://, https:// or ftp:// and ends
// with "/".
class CAccountDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogId = 135;

    // editing: an existing account (caption 248), else a new one (247).
    CAccountDialog(bool editing, const QString &site, const QString &user, const QString &password,
                   QWidget *parent = nullptr);

    QString Site() const { return m_strSite; }
    QString UserName() const { return m_strUserName; }
    QString Password() const { return m_password; }

    // The site as stored: lower-cased with "/" at its end; empty when its
    // scheme is not one the engine downloads.
    static QString NormalizeSite(const QString &site);

    QLineEdit *SiteEdit() const { return m_site; }
    QLineEdit *UserEdit() const { return m_pUser; }
    QLineEdit *PasswordEdit() const { return m_pPassword; }
    QPushButton *OkButton() const { return m_pOk; }

public slots:
    void accept() override;

private:
    void ApplyOkRule();

    QString m_strSite, m_strUserName, m_password;
    QLineEdit *m_site = nullptr;
    QLineEdit *m_pUser = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QPushButton *m_pOk = nullptr;
};
