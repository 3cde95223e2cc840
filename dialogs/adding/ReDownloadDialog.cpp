/*
 * Asks whether the old file is deleted before a download runs again. Both buttons lead to
 * Answer(), which stores a changed "ask" choice in the settings and ends the dialog as accepted
 * for delete or rejected for keep. Closing the window goes straight to QDialog's own reject, so
 * Answer() does not run and the settings stay as they are.
 */
#include "dialogs/adding/ReDownloadDialog.h"

#include "dialogs/common/DialogTexts.h"
#include "store/Settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
enum : unsigned int { IDC_CAPTION = 0, IDOK = 1, IDC_DO_NOT_ASK = 1093, IDS_QUESTION = 1300 };

constexpr CDialogTexts Text {CReDownloadDialog::kDialogId};
} // namespace

CReDownloadDialog::CReDownloadDialog(CSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setWindowTitle(Text(IDC_CAPTION));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto *question = new QLabel(Text(IDS_QUESTION), this);
    question->setWordWrap(true);
    question->setMinimumWidth(320);
    m_doNotAsk = new QCheckBox(Text(IDC_DO_NOT_ASK), this);
    auto *buttons = new QDialogButtonBox(this);
    m_delete = buttons->addButton(Text(IDOK), QDialogButtonBox::AcceptRole);
    m_keep = buttons->addButton(Text(IDC_KEEP), QDialogButtonBox::RejectRole);
    m_delete->setDefault(true);
    // The buttons' own clicks are connected, not the box's accepted and rejected signals, so that
    // Answer() learns which one was pressed.
    connect(m_delete, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(m_keep, &QPushButton::clicked, this, [this] { Answer(false); });

    auto *head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addWidget(question, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_doNotAsk);
    layout->addWidget(buttons);
}

void CReDownloadDialog::Answer(bool deleteOriginal)
{
    const uint32_t ask = m_doNotAsk->isChecked() ? 0 : 1;
    DOWNLOAD_OPTIONS download = m_settings.GetDownload();
    // Stored only when the box changes the setting. With ReDownload at 1, a ticked box gives 0, so
    // 0 and the answer are saved; an unticked box gives 1 and nothing is written.
    if (ask != download.ReDownload) {
        download.ReDownload = ask;
        download.ReDownloadDeleteOrg = deleteOriginal ? 1 : 0;
        m_settings.SetDownload(download);
        m_settings.Save();
    }
    if (deleteOriginal)
        QDialog::accept();
    else
        QDialog::reject();
}
