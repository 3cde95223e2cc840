/*
 * Puts the window's questions and notices to the user through modal Qt boxes and dialogs and hands
 * the outcome back as a plain bool or path. Cancelling or closing a question counts as the
 * negative answer: false, or an empty path.
 */
#include "app/MainFramePrompts.h"

#include "dialogs/ShutdownComputer.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

bool CMainFramePrompts::AskQuitWithRunningDownloads(QWidget *parent)
{
    // Enter picks No, and Escape or closing the box gives Cancel; both compare unequal to Yes, so
    // only a deliberate Yes quits.
    return QMessageBox::question(parent, QString::fromLatin1(kQuarnWindowTitle),
                                 CLanguageText::Load(text_ids::kTextDownloadsAreStillRunningDo),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No)
        == QMessageBox::Yes;
}

bool CMainFramePrompts::ConfirmPowerOff(QWidget *parent)
{
    // The countdown only confirms; the window asks the system to power off.
    CShutdownComputer countdown(nullptr, parent);
    return countdown.exec() == QDialog::Accepted;
}

void CMainFramePrompts::ShowError(QWidget *parent, const QString &text)
{
    // The temporary byte array lives until the end of this statement, so its pointer stays valid
    // for the whole call.
    std::fprintf(stderr, "Quarn: %s\n", text.toLocal8Bit().constData());
    // Without a desktop nobody could close the box.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::warning(parent, QString::fromLatin1(kQuarnWindowTitle), text);
}

void CMainFramePrompts::ShowInformation(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

QString CMainFramePrompts::ChooseListFile(QWidget *parent, bool bSave)
{
    const QString filter = QStringLiteral("Lst files (*.lst);;All Files (*)");
    const QString title = CLanguageText::Load(text_ids::kTextChooseAURLListFile);
    if (!bSave)
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    // Built as an object rather than through the static save call so that a default suffix can be
    // set: "links" typed without an extension comes back as "links.lst".
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("lst"));
    // An existing file is replaced only after the dialog's question.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
