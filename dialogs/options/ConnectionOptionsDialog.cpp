/*
 * Edits a CONNECTION_OPTIONS owned by the caller: numbers, a retry switch and a user-agent text.
 * ShowValues fills the controls and ReadValues collects them again. The user-agent list and its
 * text field are kept in agreement by OnUserAgentChoice, which runs both when the user picks an
 * entry and from ShowValues; m_clearCustom tells it which of the two is happening.
 */
#include "dialogs/options/ConnectionOptionsDialog.h"

#include "dialogs/options/UserAgentList.h"
#include "util/LanguageText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr unsigned int kConnections = 1046;
constexpr unsigned int kMaxActive = 1051;
constexpr unsigned int kRetries = 1048;
constexpr unsigned int kRetryForever = 1049;
constexpr unsigned int kAgentText = 1050;
constexpr unsigned int kAgentList = 1054;
} // namespace

CConnectionOptionsDialog::CConnectionOptionsDialog(CONNECTION_OPTIONS &values, QWidget *parent)
    : COptionsPage(kTemplate, 245, 155, parent)
    , m_values(values)
{
    auto *form = new QFormLayout;
    form->addRow(MakeLabel(1100), MakeNumber(kConnections, 1, 10));
    form->addRow(MakeLabel(1101), MakeNumber(kMaxActive, 1, 999));
    form->addRow(MakeLabel(1102), MakeNumber(kRetries, 1, 99));
    form->addRow(QString(), MakeCheck(kRetryForever));
    Body()->addLayout(form);

    Body()->addSpacing(8);
    Body()->addWidget(MakeLabel(1103));
    // Entries are added in the order of CUserAgentList, so a combo box index can be passed
    // straight to its functions.
    m_agents = Add(kAgentList, new QComboBox(this));
    for (int i = 0; i < CUserAgentList::kCount; ++i)
        m_agents->addItem(CLanguageText::Load(CUserAgentList::LabelId(i)));
    Body()->addWidget(m_agents);
    Body()->addWidget(MakeEdit(kAgentText));
    Body()->addStretch(1);

    // These signals are forwarded as they are: the page is reported changed, but m_values keeps
    // the old numbers until ReadValues runs.
    for (unsigned int id : {kConnections, kMaxActive, kRetries})
        connect(static_cast<QSpinBox *>(Control(id)), &QSpinBox::valueChanged, this, &COptionsPage::changed);
    // The retry count is disabled, not cleared, so the number survives while retrying forever is
    // on.
    connect(static_cast<QCheckBox *>(Control(kRetryForever)), &QCheckBox::clicked, this,
            [this](bool on) { Control(kRetries)->setEnabled(!on); });
    connect(m_agents, &QComboBox::activated, this, &CConnectionOptionsDialog::OnUserAgentChoice);
}

void CConnectionOptionsDialog::ShowValues()
{
    // Blocks valueChanged while stored numbers are filled in; otherwise merely showing the page
    // would report it as changed.
    const QSignalBlocker connections(Control(kConnections)), active(Control(kMaxActive)),
        retries(Control(kRetries));
    static_cast<QSpinBox *>(Control(kConnections))->setValue(int(m_values.ConcurrentConnections));
    static_cast<QSpinBox *>(Control(kMaxActive))->setValue(int(m_values.MaxActiveInQueue));
    static_cast<QSpinBox *>(Control(kRetries))->setValue(int(m_values.RetryCount));
    static_cast<QCheckBox *>(Control(kRetryForever))->setChecked(m_values.RetryForever != 0);
    Control(kRetries)->setEnabled(m_values.RetryForever == 0);
    static_cast<QLineEdit *>(Control(kAgentText))->setText(m_values.UserAgentString);
    // Selecting the stored text's entry keeps a custom text.
    m_clearCustom = false;
    // setCurrentIndex does not raise activated, so the choice handler is called by hand to set the
    // field's text and enabled state. The custom text must already be in the field at this point,
    // since the handler leaves it there and copies it back into m_values.
    m_agents->setCurrentIndex(CUserAgentList::IndexOf(m_values.UserAgentString));
    OnUserAgentChoice(m_agents->currentIndex());
    m_clearCustom = true;
}

void CConnectionOptionsDialog::ReadValues()
{
    m_values.ConcurrentConnections = uint32_t(static_cast<QSpinBox *>(Control(kConnections))->value());
    m_values.MaxActiveInQueue = uint32_t(static_cast<QSpinBox *>(Control(kMaxActive))->value());
    m_values.RetryCount = uint32_t(static_cast<QSpinBox *>(Control(kRetries))->value());
    m_values.RetryForever = static_cast<QCheckBox *>(Control(kRetryForever))->isChecked() ? 1 : 0;
    m_values.UserAgentString = static_cast<QLineEdit *>(Control(kAgentText))->text();
}

void CConnectionOptionsDialog::OnUserAgentChoice(int index)
{
    auto *edit = static_cast<QLineEdit *>(Control(kAgentText));
    // The custom entry picked by the user gives an empty field to type in, while a stored custom
    // text matches neither branch and stays. Index -1, a combo box's value for no selection, never
    // reaches TextOf.
    if (index == CUserAgentList::kNone || (index == CUserAgentList::kCustom && m_clearCustom))
        edit->clear();
    else if (index != CUserAgentList::kCustom && index >= 0)
        edit->setText(CUserAgentList::TextOf(index));
    edit->setEnabled(index == CUserAgentList::kCustom);
    // Stored at once, unlike the numbers, which wait for ReadValues.
    m_values.UserAgentString = edit->text();
}
