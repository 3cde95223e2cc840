/*
 * Builds a small notice with one button and fills it from the language texts. SetQuality()
 * composes the message and has to run before the dialog is shown, since the constructor leaves the
 * label empty.
 */
#include "dialogs/adding/YouTubeQualitySelectionDialog.h"

#include "dialogs/common/DialogTexts.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
enum : unsigned int { IDC_CAPTION = 0, IDOK = 1 };
} // namespace

CYouTubeQualitySelectionDialog::CYouTubeQualitySelectionDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(CDialogTexts::Load(kDialogId, IDC_CAPTION));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(300);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(CDialogTexts::Load(kDialogId, IDOK), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addWidget(m_text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(buttons);
}

void CYouTubeQualitySelectionDialog::SetQuality(const QString &quality)
{
    // The quality stands between two loaded texts, with "hd720" shown as "HD720". No spaces are
    // added here, so those around it have to come with the texts. The result is kept for Notice().
    m_notice = CLanguageText::Load(text_ids::kTextTheQuality) + quality.toUpper()
        + CLanguageText::Load(text_ids::kTextIsNotOfferedForThis);
    m_text->setText(m_notice);
}
