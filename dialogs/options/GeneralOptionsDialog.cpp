/*
 * Makes one check box for each row of a table and copies states between the boxes and the caller's
 * GENERAL_OPTIONS by looping over it. A click on the switch for removing files goes through
 * ReadValues and ShowValues, so the dependent shred switch is enabled or disabled at once.
 */
#include "dialogs/options/GeneralOptionsDialog.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {
constexpr unsigned int kDeleteShred = 2007;
constexpr unsigned int kDeleteRemovesFile = 2011;
} // namespace

// The row order is the order on the page, which is why 2007 comes after 2011. The array size is
// fixed in the header: a missing row would leave a null member pointer that the loops would
// follow.
const CGeneralOptionsDialog::ROW CGeneralOptionsDialog::kRows[12] = {
    {2000, &GENERAL_OPTIONS::LaunchOnStartup},   {2001, &GENERAL_OPTIONS::StartMinimized},
    {2002, &GENERAL_OPTIONS::AutoCheckUpdate},   {2003, &GENERAL_OPTIONS::XButtonBehaviour},
    {2004, &GENERAL_OPTIONS::ExitPrompt},        {2005, &GENERAL_OPTIONS::MinimizeHides},
    {2006, &GENERAL_OPTIONS::CustomizeEntry},    {2008, &GENERAL_OPTIONS::AutoResume},
    {2009, &GENERAL_OPTIONS::BatchNotify},       {2010, &GENERAL_OPTIONS::LargeIcons},
    {2011, &GENERAL_OPTIONS::DeleteRemovesFile}, {2007, &GENERAL_OPTIONS::DeleteShredFile},
};

CGeneralOptionsDialog::CGeneralOptionsDialog(GENERAL_OPTIONS &values, QWidget *parent)
    : COptionsPage(kTemplate, 284, 158, parent)
    , m_values(values)
{
    for (const ROW &row : kRows)
        Body()->addWidget(MakeCheck(row.nID));
    // The shred switch sits under the switch it depends on.
    Control(kDeleteShred)->setStyleSheet(QStringLiteral("margin-left: 20px"));
    // Reading first keeps ticks the user has made but not applied; ShowValues alone would undo
    // them.
    connect(static_cast<QCheckBox *>(Control(kDeleteRemovesFile)), &QCheckBox::clicked, this, [this] {
        ReadValues();
        ShowValues();
    });
    Body()->addStretch(1);
}

void CGeneralOptionsDialog::ShowValues()
{
    for (const ROW &row : kRows)
        static_cast<QCheckBox *>(Control(row.nID))->setChecked(m_values.*row.value != 0);
    // The shred switch keeps its state while it is off.
    Control(kDeleteShred)->setEnabled(m_values.DeleteRemovesFile != 0);
}

void CGeneralOptionsDialog::ReadValues()
{
    // A disabled box is read too, so DeleteShredFile can be 1 while DeleteRemovesFile is 0.
    for (const ROW &row : kRows)
        m_values.*row.value = static_cast<QCheckBox *>(Control(row.nID))->isChecked() ? 1 : 0;
}
