/*
 * Passes the browser's add requests to the shared adder and answers as that adder's host, since
 * the constructor hands it this object. Each optional callback is tested before use. Without one,
 * the dialog and the message box fall back to the real windows, while view posts, commands and the
 * leech dialog are dropped.
 */
#include "browser/BrowserAdding.h"

#include "core/QNDownloadDoc.h"
#include "core/list/DownloadViewLink.h"
#include "core/WindowRegistry.h"
#include "dialogs/adding/NewDownloadDialog.h"
#include "store/Settings.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"

#include <QMessageBox>
#include <QWidget>

// m_adder receives *this before the callback members, declared after it, are constructed, so its
// constructor must not call back into the host.
CBrowserAdding::CBrowserAdding(QWidget *frame, CQNDownloadDoc &doc) : m_pFrame(frame), m_doc(doc), m_adder(doc, *this)
{
}

int CBrowserAdding::AddDownload(const QString &url, const QString &fileName, uint32_t silent, const QString &cookie,
                                uint32_t startChoice)
{
    const int result = m_adder.AddDownload(url, fileName, silent, cookie, startChoice);
    // Any result but these two, including one added later, becomes NOT_TAKEN.
    return result == CDownloadAdder::ADD_OK || result == CDownloadAdder::ADD_EXISTS ? TAKEN : NOT_TAKEN;
}

int CBrowserAdding::AddWithSettings(const QString &url, const QString &fileName, const QString &cookie)
{
    // Read on each call, so a changed option applies to the next add.
    const DOWNLOAD_OPTIONS download = m_doc.Settings().GetDownload();
    return AddDownload(url, fileName, download.OnStartDL, cookie, download.StartSetting);
}

bool CBrowserAdding::RunNewDownloadDialog(NEW_DOWNLOAD_VALUES &values)
{
    if (m_runDialog)
        return m_runDialog(values);
    return CNewDownloadDialog::Run(values, m_doc, m_pFrame);
}

void CBrowserAdding::ShowMessage(uint32_t textId, bool information)
{
    // The sink gets only the text id; the information flag merely picks the box's icon.
    if (m_messages) {
        m_messages(textId);
        return;
    }
    QMessageBox box(information ? QMessageBox::Information : QMessageBox::NoIcon,
                    QString::fromLatin1(kQuarnWindowTitle), CLanguageText::Load(textId), QMessageBox::Ok, m_pFrame);
    box.exec();
}

void CBrowserAdding::PostToView(uint32_t message, quint64 wParam, qint64 lParam)
{
    if (IDownloadViewLink *view = m_view ? m_view() : nullptr)
        CWindowRegistry::Post(view->WindowId(), message, wParam, lParam);
}

bool CBrowserAdding::ChooseURLs(QStringList &, bool &, uint32_t &)
{
    // The outputs stay untouched.
    return false; // the browser adds one address at a time
}

void CBrowserAdding::PostCommand(uint32_t commandId)
{
    if (m_postCommand)
        m_postCommand(commandId);
}

void CBrowserAdding::ShowLeechDialog(const QString &pageURL, uint32_t filter, const QString &cookie)
{
    if (m_leech)
        m_leech(pageURL, filter, cookie);
}
