/*
 * Builds the options page for a batch of downloads. The constructor creates the input controls,
 * collects them in a CONTROLS record, lays them out in a form and passes the record with the
 * settings to the base class, which shares the page's work. The notice box is kept apart from that
 * record and is set here.
 */
#include "dialogs/adding/TabAdvancedOptions.h"
#include "dialogs/common/DialogTexts.h"

#include "store/Settings.h"
#include "util/LanguageText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Goes both to the base class and to the text lookup, so the numbers passed to Text() below belong
// to this dialog.
constexpr unsigned int kDialog = 184;
constexpr unsigned int kCaption = 181;

constexpr CDialogTexts Text {kDialog};

} // namespace

CTabAdvancedOptions::CTabAdvancedOptions(const CSettings &settings, QWidget *parent)
    : CDownloadOptionsPage(kDialog, parent)
{
    // Each pointer has to be set before SetUpControls() gets the record at the end; a control
    // added later would not be in it.
    CONTROLS controls;
    controls.pFolder = new QLineEdit(this);
    controls.pLogin = new QCheckBox(Text(1027), this);
    controls.pUserName = new QLineEdit(this);
    controls.pPassword = new QLineEdit(this);
    controls.pAccount = new QPushButton(Text(1004), this);
    controls.pStart = new QButtonGroup(this);
    m_notice = new QCheckBox(Text(1093), this);
    controls.pPriority = new QComboBox(this);
    controls.pConnections = new QSpinBox(this);
    // A count of up to two digits: the box keeps its own width in the form.
    controls.pConnections->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    controls.pBrowse = new QPushButton(QStringLiteral("..."), this);
    auto *folder = new QHBoxLayout;
    folder->addWidget(controls.pFolder, 1);
    folder->addWidget(controls.pBrowse);
    auto *login = new QHBoxLayout;
    login->addWidget(controls.pUserName);
    login->addWidget(controls.pPassword);
    login->addWidget(controls.pAccount);
    // The base class builds the start row around the group, so the group has to be created first.
    QHBoxLayout *start = MakeStartRow(controls.pStart);
    auto *form = new QFormLayout(this);
    form->addRow(Text(1020), folder);
    form->addRow(controls.pLogin);
    form->addRow(Text(1001), login);
    form->addRow(Text(1032), controls.pPriority);
    form->addRow(Text(1031), controls.pConnections);
    form->addRow(start);
    form->addRow(m_notice);

    // The stored number becomes a tick for any value but 0.
    m_notice->setChecked(settings.GetGeneral().BatchNotify != 0);
    SetUpControls(controls, settings);
}

QString CTabAdvancedOptions::Caption() const
{
    return CLanguageText::Load(kCaption);
}
