#include "launcher/LauncherDialogWindows.h"

#include "launcher/ConfirmDownload.h"
#include "launcher/FrenchConfirmDownload.h"
#include "launcher/GermanConfirmDownload.h"
#include "launcher/InformationDlg.h"

#include <QApplication>

CLauncherDialogWindows::CLauncherDialogWindows(int &argc, char **argv) : m_argc(argc), m_argv(argv)
{
}

CLauncherDialogWindows::~CLauncherDialogWindows() = default;

void CLauncherDialogWindows::EnsureApplication()
{
    if (!QCoreApplication::instance())
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
}

CONFIRM_ANSWER CLauncherDialogWindows::AskConfirm(const CONFIRM_REQUEST &request)
{
    EnsureApplication();
    std::unique_ptr<CConfirmDownload> dialog;
    switch (request.language) {
    case CONFIRM_LANGUAGE::German:
        dialog = std::make_unique<CGermanConfirmDownload>();
        break;
    case CONFIRM_LANGUAGE::French:
        dialog = std::make_unique<CFrenchConfirmDownload>();
        break;
    case CONFIRM_LANGUAGE::English:
        dialog = std::make_unique<CConfirmDownload>();
        break;
    }
    dialog->m_strFullURL = request.fullURL;
    dialog->m_strHost = request.host;
    dialog->m_strFileName = request.fileName;
    dialog->m_nBrowserKind = request.browserKind;
    dialog->m_nHideChoices = request.hideChoices ? 1 : 0;
    CONFIRM_ANSWER answer;
    answer.ok = dialog->exec() == QDialog::Accepted;
    if (answer.ok) {
        answer.useManager = dialog->m_nUseManager != 0;
        answer.dontAsk = dialog->m_nDontAsk != 0;
    }
    return answer;
}

void CLauncherDialogWindows::ShowInformation()
{
    EnsureApplication();
    CInformationDlg dialog;
    dialog.exec();
}
