/*
 * Edits four sound settings that belong to the caller, driven by one table that ties the widgets
 * of each row to the fields they show. A click on a check box is read into the settings and shown
 * again, so the file name and button follow the switch. A chosen file goes straight into the
 * settings through ChooseFile, and ReadValues therefore handles only the switches.
 */
#include "dialogs/options/SoundsOptionsDialog.h"

#include "dialogs/options/OptionsPageRules.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr unsigned int kBrowseText = 1201;
} // namespace

// Each row holds the ids of its check box, name label and browse button, then pointers to the path
// and switch members. The ids must be unique within the page, since Control finds the widgets by
// them.
const CSoundsOptionsDialog::ROW CSoundsOptionsDialog::kRows[4] = {
    {1193, 1197, 1201, &SOUNDS_OPTIONS::DownloadAdded, &SOUNDS_OPTIONS::DownloadAddedSndEn},
    {1194, 1198, 1202, &SOUNDS_OPTIONS::DownloadStarted, &SOUNDS_OPTIONS::DownloadStartedSndEn},
    {1195, 1199, 1203, &SOUNDS_OPTIONS::DownloadFailed, &SOUNDS_OPTIONS::DownloadFailedSndEn},
    {1196, 1200, 1204, &SOUNDS_OPTIONS::DownloadComplete, &SOUNDS_OPTIONS::DownloadCompletedSndEn},
};

CSoundsOptionsDialog::CSoundsOptionsDialog(SOUNDS_OPTIONS &values, QWidget *parent)
    : COptionsPage(kTemplate, 287, 160, parent)
    , m_values(values)
{
    // Replaceable through SetFileChooser; a cancelled dialog returns an empty string, which
    // ChooseFile takes as no change.
    m_chooseFile = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, CLanguageText::Load(text_ids::kTextChooseAURLListFile),
                                            QString(), QStringLiteral("Wav files (*.wav);;All Files (*)"));
    };
    auto *grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        const ROW &row = kRows[i];
        // Each sound takes two grid rows, so index 2 has its check box in row 4 and its name and
        // button in row 5.
        grid->addWidget(MakeCheck(row.nCheck), i * 2, 0, 1, 2);
        QLabel *name = Add(row.nName, new QLabel(this));
        name->setStyleSheet(QStringLiteral("margin-left: 20px"));
        grid->addWidget(name, i * 2 + 1, 0);
        // All four buttons take their caption from the one text id, whatever their own control id
        // is.
        grid->addWidget(Add(row.nBrowse, new QPushButton(Text(kBrowseText), this)), i * 2 + 1, 1);
        connect(static_cast<QCheckBox *>(Control(row.nCheck)), &QCheckBox::clicked, this, [this] {
            ReadValues();
            ShowValues();
        });
        connect(static_cast<QPushButton *>(Control(row.nBrowse)), &QPushButton::clicked, this,
                [this, i] { ChooseFile(i); });
    }
    grid->setColumnStretch(0, 1);
    Body()->addLayout(grid);
    Body()->addStretch(1);
}

void CSoundsOptionsDialog::ShowValues()
{
    for (const ROW &row : kRows) {
        bool usable = false;
        // The member pointer in the row selects the field, so m_values.*row.path is DownloadAdded
        // for the first row and DownloadStarted for the second.
        const QString name = COptionsPageRules::SoundShownName(m_values.*row.path, usable);
        static_cast<QLabel *>(Control(row.nName))->setText(name);
        static_cast<QCheckBox *>(Control(row.nCheck))->setChecked(m_values.*row.enabled != 0);
        Control(row.nName)->setEnabled(m_values.*row.enabled != 0);
        Control(row.nBrowse)->setEnabled(m_values.*row.enabled != 0);
    }
}

void CSoundsOptionsDialog::ReadValues()
{
    for (const ROW &row : kRows)
        m_values.*row.enabled = static_cast<QCheckBox *>(Control(row.nCheck))->isChecked() ? 1 : 0;
}

void CSoundsOptionsDialog::ChooseFile(int index)
{
    // The index is checked before it reaches kRows, and an empty chooser is refused because
    // calling it would throw.
    if (index < 0 || index >= 4 || !m_chooseFile)
        return;
    const QString path = m_chooseFile(this);
    if (path.isEmpty())
        return;
    m_values.*kRows[index].path = path;
    ShowValues();
    // Unlike a bare file choice elsewhere, a new file is a change Apply can save.
    MarkChanged();
}
