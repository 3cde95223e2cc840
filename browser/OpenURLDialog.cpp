/*
 * Builds the dialog that asks for an address, with its texts loaded by dialog and control number
 * and its label colours taken from the skin. The address given fills the field, and accept()
 * stores the edited text for GetURL. Until then, and after Cancel, GetURL returns the address the
 * dialog was opened with.
 */
#include "browser/OpenURLDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/SkinColors.h"
#include "util/LanguageText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kHintColour = 79;
constexpr int kHeadingColour = 78;
constexpr int kMinContrast = 96; // of 255 grey levels

QLabel *SkinLabel(const QString &text, int colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    // The skin's colour where it reads on the dialog's background; a skin made
    // for dark captions would leave light text on a light dialog.
    const QColor skin = SkinColor(colour);
    // On a window of grey 240, a skin grey of 40 differs by 200 and is used; a grey of 200 differs
    // by 40, and the palette's own text colour stays.
    const int contrast = qAbs(qGray(skin.rgb()) - qGray(palette.color(QPalette::Window).rgb()));
    if (contrast >= kMinContrast)
        palette.setColor(QPalette::WindowText, skin);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

} // namespace

COpenURLDialog::COpenURLDialog(const QString &url, QWidget *parent)
    : QDialog(parent)
    , m_strURL(url)
{
    setWindowTitle(CDialogTexts::Load(IDD, 0));
    QLabel *heading = SkinLabel(CDialogTexts::Load(IDD, IDC_HEADING), kHeadingColour, this);
    QFont font(CLanguageText::Load(IDS_HEADING_FONT));
    font.setPointSize(10);
    font.setWeight(QFont::DemiBold); // weight 600
    heading->setFont(font);
    QLabel *hint = SkinLabel(CDialogTexts::Load(IDD, IDC_HINT), kHintColour, this);

    m_pEdit = new QLineEdit(url.trimmed(), this);
    m_pEdit->setMinimumWidth(360);
    // A shortcut letter in the hint's text moves the focus to the field.
    hint->setBuddy(m_pEdit);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &COpenURLDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COpenURLDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(hint);
    layout->addWidget(m_pEdit);
    layout->addWidget(buttons);
}

void COpenURLDialog::accept()
{
    m_strURL = m_pEdit->text().trimmed();
    // Blanks alone count as empty, because the text is trimmed first. The base class is named
    // below, since a plain accept() would call this method again without end.
    if (m_strURL.isEmpty())
        reject();
    else
        QDialog::accept();
}
