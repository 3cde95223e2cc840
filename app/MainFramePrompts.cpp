#include "app/MainFramePrompts.h"

#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

namespace {

constexpr unsigned int kTextQuitWithRunning = 243;

} // namespace

bool CMainFramePrompts::AskQuitWithRunningDownloads(QWidget *parent)
{
    return QMessageBox::question(parent, QString::fromLatin1(kQuarnWindowTitle),
                                 CLanguageText::Load(kTextQuitWithRunning),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No)
        == QMessageBox::Yes;
}

bool CMainFramePrompts::ConfirmPowerOff(QWidget *)
{
    // Without the shutdown countdown the user gets no chance to stop it, so
    // nothing is powered off.
    return false;
}

void CMainFramePrompts::ShowError(QWidget *parent, const QString &text)
{
    std::fprintf(stderr, "Quarn: %s\n", text.toLocal8Bit().constData());
    // Without a desktop nobody could close the box.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::warning(parent, QString::fromLatin1(kQuarnWindowTitle), text);
}
