#pragma once

#include <QDialog>
#include <QMap>
#include <functional>

class CAccountStore;
class QPushButton;
class QTreeWidget;

// The saved site accounts: the user picks one, adds, edits or deletes them.
// Every change reaches the store and is saved at once, also when the chooser
// is then cancelled. The list never holds a password: they stay in a table
// by site, and the list shows "********".
class CChooseAccountDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kDialogId = 136;

    // save: writes every account (to the registry, enciphered).
    CChooseAccountDialog(CAccountStore &accounts, std::function<void()> save, QWidget *parent = nullptr);

    // Opens the editor for this new account once the chooser is up.
    void SetProposal(const QString &site, const QString &user, const QString &password);
    // The account editor; tests script it. Returns false for Cancel.
    using EDITOR = std::function<bool(bool editing, QString &site, QString &user, QString &password)>;
    void SetEditor(EDITOR editor) { m_editor = std::move(editor); }
    // Tests answer the "already exists" notice (an added or edited account
    // on a site that another account has).
    void SetNotice(std::function<void()> notice) { m_notice = std::move(notice); }

    QString ChosenUserName() const { return m_chosenUser; }
    QString ChosenPassword() const { return m_chosenPassword; }

    void OnAdd();
    void OnEdit();
    void OnDelete();
    QTreeWidget *List() const { return m_list; }
    QPushButton *OkButton() const { return m_ok; }
    QPushButton *EditButton() const { return m_edit; }
    QPushButton *DeleteButton() const { return m_delete; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Fill();
    void AddRow(const QString &site, const QString &user);
    void OnSelectionChanged();
    bool RunEditor(bool editing, QString &site, QString &user, QString &password);
    void ShowSiteTaken();

    CAccountStore &m_accounts;
    std::function<void()> m_save;
    EDITOR m_editor;
    std::function<void()> m_notice;
    QMap<QString, QString> m_passwords;
    bool m_proposal = false;
    bool m_proposalShown = false;
    QString m_proposedSite, m_proposedUser, m_proposedPassword;
    QString m_chosenUser, m_chosenPassword;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
};
