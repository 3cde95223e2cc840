/*
 * Opens a login dialog for each prompt and passes the reply to the caller's callback when the
 * dialog finishes, so OpenPrompt returns before there is an answer.
 */
#include "dialogs/accounts/AuthPromptFactory.h"

#include "dialogs/accounts/AuthRequiredDialog.h"

#include <QWidget>

void CAuthPromptFactory::SetAccounts(CAccountStore *accounts, std::function<void()> save)
{
    m_accounts = accounts;
    m_saveAccounts = std::move(save);
}

QObject *CAuthPromptFactory::OpenPrompt(const LOGIN_PROMPT &prompt, ANSWER answer)
{
    auto *dialog = new CAuthRequiredDialog(prompt.strSite, prompt.strURL, prompt.strUser, prompt.strPassword,
                                           m_accounts, m_saveAccounts, m_parent);
    // The deletion is deferred to the event loop, so the finished handler below can still read the
    // dialog's fields.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        answer(result == QDialog::Accepted, dialog->UserName(), dialog->Password());
    });
    dialog->open();
    emit promptOpened(dialog);
    return dialog;
}

void CAuthPromptFactory::DismissPrompt(QObject *prompt)
{
    // Rejecting also emits finished, so the callback still runs, with false as its first argument.
    if (auto *dialog = qobject_cast<QDialog *>(prompt))
        dialog->reject();
}
