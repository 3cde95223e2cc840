/*
 * Builds and runs the dialog that asks whether the manager or the browser takes a download. The
 * constructor creates the controls from a template of ids, with texts looked up in the template's
 * language; at that point the caller's members are not yet read. The first show copies those
 * members into the controls and fixes the height, so they must be set before exec(). OK writes the
 * two answers back into members, while Cancel leaves them as they were, so a caller has to look at
 * the dialog's result as well.
 */
#include "launcher/ConfirmDownload.h"

#include "launcher/LauncherTexts.h"
#include "launcher/QNLauncherApp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Positional: the values must keep the field order of CONFIRM_TEMPLATE. The full address is 213,
// for example, yet it stands before the manager radio button, 207.
constexpr CONFIRM_TEMPLATE kEnglish =
    {CONFIRM_LANGUAGE::English, 201, 204, 205, 213, 207, 209, 210, 211, 212, 214, 215, 217};
// The row labels have no id of their own in the template.
constexpr unsigned int kURLLabelID = 1001;
constexpr unsigned int kFileNameLabelID = 1002;
constexpr unsigned int kHostLabelID = 1003;
constexpr int kWidth = 600; // the banner's width
constexpr int kBannerHeight = 60;
constexpr int kValueIndent = 102; // where values and choices start, at the least
constexpr int kRowIndent = 35;
constexpr int kSpacing = 8;
constexpr int kMargin = 10;

// Gives a label its control id as object name and returns it, so that creating and naming fit in
// one expression.
QLabel *Named(QLabel *label, unsigned int id)
{
    label->setObjectName(QString::number(id));
    return label;
}
} // namespace

CConfirmDownload::CConfirmDownload(QWidget *parent)
    : CConfirmDownload(kEnglish, parent)
{
}

// Entry for dialogs with another template. The template is copied before the body runs, because
// BuildControls already looks up texts and ids through it.
CConfirmDownload::CConfirmDownload(const CONFIRM_TEMPLATE &layout, QWidget *parent)
    : QDialog(parent)
    , m_template(layout)
{
    setObjectName(QString::number(layout.nTemplateID));
    BuildControls();
}

QString CConfirmDownload::DialogText(unsigned int controlID) const
{
    return CLauncherTexts::File(m_template.language).GetDialogText(m_template.nTemplateID, controlID);
}

QString CConfirmDownload::String(unsigned int id) const
{
    return CLauncherTexts::File(m_template.language).LoadString(id);
}

// The banner is returned without a parent; adding it to the dialog's layout gives it one.
QWidget *CConfirmDownload::BuildBanner()
{
    // The title and subtitle are children of the picture without a background
    // of their own, so they draw over it.
    auto *banner = new QLabel;
    banner->setPixmap(CLauncherTexts::Bitmap(kBannerBitmapID));
    banner->setFixedSize(kWidth, kBannerHeight);
    m_title = Named(new QLabel(DialogText(m_template.nTitleID), banner), m_template.nTitleID);
    m_title->move(22, 9);
    auto *subtitle = Named(new QLabel(DialogText(m_template.nSubtitleID), banner), m_template.nSubtitleID);
    subtitle->move(45, 32);
    for (QLabel *label : {m_title, subtitle}) {
        label->setAutoFillBackground(false);
        label->setStyleSheet(QStringLiteral("color: #1a1a1a; background: transparent;"));
        label->adjustSize();
    }
    return banner;
}

void CConfirmDownload::BuildControls()
{
    // Id 0 stands for the dialog's own caption.
    setWindowTitle(DialogText(0));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(BuildBanner());

    auto *body = new QVBoxLayout;
    body->setContentsMargins(kMargin, 12, kMargin, kMargin);
    body->setSpacing(8);
    root->addLayout(body);
    body->addWidget(Named(new QLabel(DialogText(kQuestionID)), kQuestionID));

    auto *rows = new QGridLayout;
    rows->setContentsMargins(kRowIndent, 4, 0, 4);
    rows->setHorizontalSpacing(kSpacing);
    // 102 - 35 - 8 = 59 pixels for the label column, so that with the row margin and the spacing
    // the values start at 102.
    rows->setColumnMinimumWidth(0, kValueIndent - kRowIndent - kSpacing);
    // The spare width goes to the values, so that each stays beside its label.
    rows->setColumnStretch(1, 1);
    m_fullURL = Named(new QLabel, m_template.nFullURLID);
    m_fileName = Named(new QLabel, m_template.nFileNameID);
    m_host = Named(new QLabel, m_template.nHostID);
    const std::pair<unsigned int, QLabel *> lines[] = {{kURLLabelID, m_fullURL},
                                                       {kFileNameLabelID, m_fileName},
                                                       {kHostLabelID, m_host}};
    int row = 0;
    // Starts at the column's minimum, so short labels leave the value width unchanged and only a
    // wider one reduces it.
    int labelWidth = kValueIndent - kRowIndent - kSpacing;
    for (const auto &[labelID, value] : lines) {
        auto *label = Named(new QLabel(DialogText(labelID)), labelID);
        labelWidth = std::max(labelWidth, label->sizeHint().width());
        rows->addWidget(label, row, 0);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rows->addWidget(value, row++, 1);
    }
    // Longer labels (French) push the values right; the values give way.
    m_valueWidth = kWidth - kRowIndent - labelWidth - kSpacing - kMargin - kMargin;
    // With labels of at most 59 pixels this is 600 - 35 - 59 - 8 - 10 - 10 = 478; a label of 90
    // leaves 447. OnInitDialog shortens the texts to the same width.
    for (const auto &[labelID, value] : lines)
        value->setMaximumWidth(m_valueWidth);
    m_managerChoice = new QRadioButton;
    m_managerChoice->setObjectName(QString::number(m_template.nManagerRadioID));
    m_browserChoice = new QRadioButton;
    m_browserChoice->setObjectName(QString::number(m_template.nBrowserRadioID));
    auto *choices = new QButtonGroup(this);
    choices->addButton(m_managerChoice);
    choices->addButton(m_browserChoice);
    // The choices continue the row count after the three values and share their column.
    rows->addWidget(m_managerChoice, row++, 1);
    rows->addWidget(m_browserChoice, row++, 1);
    body->addLayout(rows);

    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    body->addWidget(line);

    auto *bottom = new QHBoxLayout;
    m_dontAsk = new QCheckBox(DialogText(m_template.nDontAskID));
    m_dontAsk->setObjectName(QString::number(m_template.nDontAskID));
    bottom->addWidget(m_dontAsk);
    bottom->addStretch();
    auto *ok = new QPushButton(DialogText(1));
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(DialogText(2));
    cancel->setObjectName(QStringLiteral("2"));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    body->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &CConfirmDownload::OnOkClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedWidth(kWidth);
}

// Must run after the caller has set the members, hence from the first show and not from the
// constructor.
void CConfirmDownload::OnInitDialog()
{
    m_bInitialised = true;
    setWindowIcon(CLauncherTexts::Icon(kIconID));
    m_titleFont = m_title->font();
    m_titleFont.setPointSize(10);
    m_titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(m_titleFont);
    // The title is placed by hand, not by a layout, so it has to be resized after its font
    // changes.
    m_title->adjustSize();

    m_strManagerCaption = String(m_template.nManagerCaptionID);
    // Every kind other than BROWSER_IE gets the Firefox caption.
    m_strBrowserCaption =
        String(m_nBrowserKind == BROWSER_IE ? m_template.nIECaptionID : m_template.nFirefoxCaptionID);
    // Also set when the choices are hidden: OK then reports the manager.
    m_managerChoice->setChecked(true);
    if (m_nHideChoices) {
        m_managerChoice->hide();
        m_browserChoice->hide();
    }
    // Long addresses are shortened in the middle; the whole text is the tip.
    const std::pair<QLabel *, const QString *> values[] = {{m_fileName, &m_strFileName},
                                                           {m_host, &m_strHost},
                                                           {m_fullURL, &m_strFullURL}};
    for (const auto &[label, text] : values) {
        label->setText(label->fontMetrics().elidedText(*text, Qt::ElideMiddle, m_valueWidth));
        label->setToolTip(*text);
    }
    m_managerChoice->setText(m_strManagerCaption);
    m_browserChoice->setText(m_strBrowserCaption);
    m_dontAsk->setChecked(false);
    // Without the choices the dialog is shorter.
    layout()->activate();
    // The height is taken last, once texts and hidden choices are settled; activating the layout
    // first makes the size hint reflect them.
    setFixedHeight(sizeHint().height());
}

void CConfirmDownload::OnOkClicked()
{
    // Both answers are stored before accept(), so they are ready when exec() returns.
    m_nDontAsk = m_dontAsk->isChecked() ? 1 : 0;
    m_nUseManager = m_managerChoice->isChecked() ? 1 : 0;
    accept();
}

void CConfirmDownload::showEvent(QShowEvent *event)
{
    // A later show of the same object skips the filling: it keeps the user's choice, and members
    // changed in between are not displayed.
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}
