/*
 * Builds the completion page's controls and keeps them in step with a COMPLETION_OPTIONS that the
 * caller owns and must keep alive. ShowValues copies the values into the controls and ReadValues
 * copies them back. User edits arrive through signals connected in the constructor, which refresh
 * the values, mark the page changed, or do both. Setting a text or a number from code raises the
 * same signals as typing, so m_showing keeps those handlers quiet while ShowValues runs.
 */
#include "dialogs/options/CompletionOptionsDialog.h"

#include "dialogs/options/OptionsPageRules.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kFolder = 1250, kFolderBrowse = 1114;
constexpr unsigned int kMoveCategories = 1251, kNotify = 1252, kNotifyDelay = 1253, kOpenOnClick = 1255;
constexpr unsigned int kDaysToKeep = 1256, kDeleteCompleted = 1258, kVirusCheck = 1259;
constexpr unsigned int kVirusExe = 1260, kVirusBrowse = 1119, kVirusParam = 1261;
constexpr unsigned int kExitQuarn = 1262, kShutdown = 1263;

// Ties a check box id to the member it edits through a pointer to member, so showing and reading
// need one loop each.
struct CHECK
{
    unsigned int nID;
    uint32_t COMPLETION_OPTIONS::*value;
};
// A check box made in the constructor but missing here would neither show its value nor write it
// back. The loops cast without a check, so an id listed here must belong to a QCheckBox.
const CHECK kChecks[] = {
    {kMoveCategories, &COMPLETION_OPTIONS::UpdateCategoryDownloadDirectories},
    {kNotify, &COMPLETION_OPTIONS::ShowNotification},
    {kOpenOnClick, &COMPLETION_OPTIONS::NotificationOpenOnClick},
    {kVirusCheck, &COMPLETION_OPTIONS::VirusCheck},
    {kExitQuarn, &COMPLETION_OPTIONS::ShutdownQuarn},
    {kShutdown, &COMPLETION_OPTIONS::ShutdownComputer},
};

} // namespace

CCompletionOptionsDialog::CCompletionOptionsDialog(COMPLETION_OPTIONS &values,
                                                   std::function<void()> deleteCompleted, QWidget *parent)
    : COptionsPage(kTemplate, 239, 156, parent)
    , m_values(values)
    , m_deleteCompleted(std::move(deleteCompleted))
{
    auto *grid = new QGridLayout;
    grid->addWidget(MakeLabel(1109), 0, 0);
    grid->addWidget(MakeEdit(kFolder), 0, 1);
    grid->addWidget(MakeButton(kFolderBrowse), 0, 2);
    Body()->addLayout(grid);
    Body()->addWidget(MakeCheck(kMoveCategories));
    Body()->addWidget(MakeCheck(kNotify));
    auto *numbers = new QGridLayout;
    numbers->setContentsMargins(20, 0, 0, 0);
    numbers->addWidget(MakeLabel(1110), 0, 0);
    numbers->addWidget(MakeNumber(kNotifyDelay, 0, 99), 0, 1);
    numbers->setColumnStretch(2, 1);
    Body()->addLayout(numbers);
    Body()->addWidget(MakeCheck(kOpenOnClick));
    auto *keep = new QHBoxLayout;
    keep->addWidget(MakeLabel(1111));
    keep->addWidget(MakeNumber(kDaysToKeep, 0, 99));
    keep->addStretch(1);
    keep->addWidget(MakeButton(kDeleteCompleted));
    Body()->addLayout(keep);
    Body()->addSpacing(6);
    Body()->addWidget(MakeCheck(kVirusCheck));
    auto *virus = new QGridLayout;
    virus->setContentsMargins(20, 0, 0, 0);
    virus->addWidget(MakeLabel(1112), 0, 0);
    virus->addWidget(MakeEdit(kVirusExe), 0, 1);
    // Borrows the folder button's text but is registered under its own id, so UpdateEnabling can
    // switch it with the scanner fields.
    virus->addWidget(Add(kVirusBrowse, new QPushButton(Text(kFolderBrowse), this)), 0, 2);
    virus->addWidget(MakeLabel(1113), 1, 0);
    virus->addWidget(MakeEdit(kVirusParam), 1, 1, 1, 2);
    Body()->addLayout(virus);
    Body()->addSpacing(6);
    Body()->addWidget(MakeCheck(kExitQuarn));
    Body()->addWidget(MakeCheck(kShutdown));
    Body()->addStretch(1);

    // ReadValues comes first, or ShowValues would put back older states of the other controls.
    // With the scanner off, its program and parameters are emptied, so ticking the box off and on
    // again starts with two blank fields. setChecked does not raise clicked, so ShowValues does
    // not lead back here.
    for (unsigned int id : {kNotify, kVirusCheck})
        connect(static_cast<QCheckBox *>(Control(id)), &QCheckBox::clicked, this, [this] {
            ReadValues();
            if (!m_values.VirusCheck) {
                m_values.VirusExe.clear();
                m_values.VirusParam.clear();
            }
            ShowValues();
        });
    for (unsigned int id : {kFolder, kVirusExe, kVirusParam})
        connect(static_cast<QLineEdit *>(Control(id)), &QLineEdit::textChanged, this,
                &CCompletionOptionsDialog::OnTextChanged);
    for (unsigned int id : {kNotifyDelay, kDaysToKeep})
        connect(static_cast<QSpinBox *>(Control(id)), &QSpinBox::valueChanged, this, [this] {
            if (!m_showing)
                MarkChanged();
        });
    connect(static_cast<QPushButton *>(Control(kFolderBrowse)), &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_values.DownloadDir);
        // An empty result means the user cancelled, and the old folder stays. setText raises
        // textChanged, so a chosen folder goes through OnTextChanged just like a typed one.
        if (!folder.isEmpty())
            static_cast<QLineEdit *>(Control(kFolder))->setText(folder);
    });
    connect(static_cast<QPushButton *>(Control(kVirusBrowse)), &QPushButton::clicked, this, [this] {
        const QString program = QFileDialog::getOpenFileName(this, QString(), m_values.VirusExe);
        if (!program.isEmpty())
            static_cast<QLineEdit *>(Control(kVirusExe))->setText(program);
    });
    connect(static_cast<QPushButton *>(Control(kDeleteCompleted)), &QPushButton::clicked, this,
            &CCompletionOptionsDialog::OnDeleteCompleted);
}

void CCompletionOptionsDialog::ShowValues()
{
    // Without this guard the first setText that changes a field would run OnTextChanged, and its
    // ReadValues would overwrite values not shown yet with the old contents of their controls.
    m_showing = true;
    for (const CHECK &check : kChecks)
        static_cast<QCheckBox *>(Control(check.nID))->setChecked(m_values.*check.value != 0);
    static_cast<QLineEdit *>(Control(kFolder))->setText(m_values.DownloadDir);
    static_cast<QLineEdit *>(Control(kVirusExe))->setText(m_values.VirusExe);
    static_cast<QLineEdit *>(Control(kVirusParam))->setText(m_values.VirusParam);
    // A spin box limits setValue to its range, so a stored number outside it is shown as the
    // nearest limit and the next ReadValues stores that limit: with a top of 99, 120 becomes 99.
    static_cast<QSpinBox *>(Control(kNotifyDelay))->setValue(int(m_values.NotificationShowDelay));
    static_cast<QSpinBox *>(Control(kDaysToKeep))->setValue(int(m_values.DaysToKeep));
    UpdateEnabling();
    m_showing = false;
}

void CCompletionOptionsDialog::ReadValues()
{
    for (const CHECK &check : kChecks)
        m_values.*check.value = static_cast<QCheckBox *>(Control(check.nID))->isChecked() ? 1 : 0;
    m_values.DownloadDir = static_cast<QLineEdit *>(Control(kFolder))->text();
    m_values.VirusExe = static_cast<QLineEdit *>(Control(kVirusExe))->text();
    m_values.VirusParam = static_cast<QLineEdit *>(Control(kVirusParam))->text();
    m_values.NotificationShowDelay = uint32_t(static_cast<QSpinBox *>(Control(kNotifyDelay))->value());
    m_values.DaysToKeep = uint32_t(static_cast<QSpinBox *>(Control(kDaysToKeep))->value());
}

void CCompletionOptionsDialog::UpdateEnabling()
{
    // Decides from m_values, not from the check boxes, so the values must be current before this
    // runs.
    Control(kNotifyDelay)->setEnabled(m_values.ShowNotification != 0);
    for (unsigned int id : {kVirusExe, kVirusBrowse, kVirusParam})
        Control(id)->setEnabled(m_values.VirusCheck != 0);
}

void CCompletionOptionsDialog::OnTextChanged()
{
    if (m_showing)
        return;
    // The copy must be taken before ReadValues, which overwrites the whole group; afterwards the
    // old texts would be gone and nothing could be compared.
    const COMPLETION_OPTIONS before = m_values;
    ReadValues();
    if (COptionsPageRules::TextChanged(before.DownloadDir, m_values.DownloadDir)
        || COptionsPageRules::TextChanged(before.VirusExe, m_values.VirusExe)
        || COptionsPageRules::TextChanged(before.VirusParam, m_values.VirusParam))
        MarkChanged();
}

void CCompletionOptionsDialog::OnDeleteCompleted()
{
    // No is the default button, so pressing Enter straight away removes nothing.
    const auto answer =
        Message(this, CLanguageText::Load(text_ids::kTextDoYouWantToRemove), QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    // Calling an empty std::function throws, so a page made without a callback does nothing on
    // Yes.
    if (answer == QMessageBox::Yes && m_deleteCompleted)
        m_deleteCompleted();
}
