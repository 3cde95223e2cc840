/*
 * Builds the frame common to the option pages, a caption row above an empty body layout, and gives
 * derived pages factories for their controls. Each factory loads the text where the control has
 * one and registers the widget through Add, so Control can find it by id. Message boxes pass
 * through one static function, which a hook shared by the whole process can answer instead of the
 * user.
 */
#include "dialogs/options/OptionsPage.h"
#include "dialogs/common/LanguagePictures.h"

#include "dialogs/common/DialogTexts.h"
#include "dialogs/options/QNCaption.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int kCaptionIconSize = 24;

// The one hook lives in a function static, created on first use, and is returned by reference so
// that SetMessageHook can swap it in place. Empty means real boxes.
COptionsPage::MessageHook &InstalledHook()
{
    static COptionsPage::MessageHook hook;
    return hook;
}
} // namespace

QMessageBox::StandardButton COptionsPage::Message(QWidget *parent, const QString &text,
                                                  QMessageBox::Icon icon,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    // The hook's answer is returned unchecked, even if it is not among `buttons`; a question such
    // as the one in OnDefaults needs a hook that returns Yes or No.
    if (InstalledHook())
        return InstalledHook()(text, icon);
    QMessageBox box(icon, CLanguageText::Load(text_ids::kTextOptions), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

COptionsPage::MessageHook COptionsPage::SetMessageHook(MessageHook hook)
{
    // After the swap the parameter holds the previous hook, which the caller can pass back later
    // to restore it.
    std::swap(InstalledHook(), hook);
    return hook;
}

// The title is loaded once here and kept, so the caption, the tree item and the lookup by title
// agree on the same text.
COptionsPage::COptionsPage(unsigned int nTemplateID, unsigned int nTitleID, unsigned int nCaptionIcon,
                           QWidget *parent)
    : QWidget(parent)
    , m_templateID(nTemplateID)
    , m_captionIcon(nCaptionIcon)
    , m_strTitle(CLanguageText::Load(nTitleID))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The caption strip: the page's icon beside its title strip.
    auto *captionLayout = new QHBoxLayout;
    auto *icon = new QLabel(this);
    const QIcon picture = LoadIcon(nCaptionIcon);
    if (!picture.isNull())
        icon->setPixmap(picture.pixmap(kCaptionIconSize, kCaptionIconSize));
    // The fixed size keeps the space free when the icon is missing, so captions line up across
    // pages.
    icon->setFixedSize(kCaptionIconSize, kCaptionIconSize);
    captionLayout->addWidget(icon);
    auto *caption = new CQNCaption(m_strTitle, this);
    caption->setObjectName(QStringLiteral("caption"));
    caption->SetBorderWidth(2);
    captionLayout->addWidget(caption, 1);
    outer->addLayout(captionLayout);

    // Derived pages add their controls here through Body(); the stretch gives it the height left
    // under the caption.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(6, 6, 6, 6);
    outer->addLayout(m_body, 1);
}

QIcon COptionsPage::LoadIcon(unsigned int nID)
{
    return LanguageIcon(nID);
}

// The same control id can have different texts in different templates, so the page's own template
// is part of the lookup.
QString COptionsPage::Text(unsigned int nControlID) const
{
    return CDialogTexts::Load(m_templateID, nControlID);
}

QCheckBox *COptionsPage::MakeCheck(unsigned int nID)
{
    auto *check = Add(nID, new QCheckBox(Text(nID), this));
    // Uses clicked rather than toggled: setChecked from ShowValues does not emit it, so loading
    // values does not enable Apply.
    connect(check, &QCheckBox::clicked, this, &COptionsPage::changed);
    return check;
}

// Unlike a check box, a radio button is not connected to changed here.
QRadioButton *COptionsPage::MakeRadio(unsigned int nID)
{
    return Add(nID, new QRadioButton(Text(nID), this));
}

QLabel *COptionsPage::MakeLabel(unsigned int nID)
{
    auto *label = Add(nID, new QLabel(Text(nID), this));
    label->setWordWrap(false);
    return label;
}

QPushButton *COptionsPage::MakeButton(unsigned int nID)
{
    return Add(nID, new QPushButton(Text(nID), this));
}

QLineEdit *COptionsPage::MakeEdit(unsigned int nID)
{
    return Add(nID, new QLineEdit(this));
}

QSpinBox *COptionsPage::MakeNumber(unsigned int nID, int minimum, int maximum)
{
    auto *number = Add(nID, new QSpinBox(this));
    // The range also clamps values set by code: with a maximum of 65535, setValue(70000) shows
    // 65535.
    number->setRange(minimum, maximum);
    // A number keeps the width of its widest value instead of filling the row.
    number->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return number;
}
