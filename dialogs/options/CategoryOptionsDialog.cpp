/*
 * Shows one category at a time and passes each edit straight to the working copy, so the fields
 * hold nothing that still has to be collected. ShowValues fills the box and calls ShowCategory for
 * the labels and fields; OnCategorySwitch asks the working copy before showing another category.
 * The constructor must create the controls before it connects them, since they are looked up by
 * id.
 */
#include "dialogs/options/CategoryOptionsDialog.h"

#include "dialogs/common/QNComboBox.h"
#include "util/LanguageText.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kCategory = 1028, kFolder = 1177, kBrowse = 1114, kExtensions = 1267;
constexpr unsigned int kFolderLabel = 1265, kExtensionsLabel = 1266, kCategoryLabel = 1118;
constexpr unsigned int kIcons[] = {297, 308, 304, 310, 306};

// The three texts are put in by one arg call, so a category name containing %1 or %3 stays as
// typed. Texts A and B around Music give A"Music"B.
QString Label(unsigned int before, const QString &name, unsigned int after)
{
    return QStringLiteral("%1\"%2\"%3").arg(CLanguageText::Load(before), name, CLanguageText::Load(after));
}

} // namespace

CCategoryOptionsDialog::CCategoryOptionsDialog(CCategoryWorkingCopy &values, QWidget *parent)
    : COptionsPage(kTemplate, 351, 155, parent)
    , m_values(values)
{
    auto *grid = new QGridLayout;
    grid->addWidget(MakeLabel(kCategoryLabel), 0, 0);
    m_categories = Add(kCategory, new CQNComboBox(kCategory, this));
    grid->addWidget(m_categories, 0, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    Body()->addLayout(grid);
    Body()->addSpacing(8);
    Body()->addWidget(Add(kFolderLabel, new QLabel(this)));
    auto *folder = new QHBoxLayout;
    folder->addWidget(MakeEdit(kFolder), 1);
    folder->addWidget(MakeButton(kBrowse));
    Body()->addLayout(folder);
    Body()->addSpacing(8);
    Body()->addWidget(Add(kExtensionsLabel, new QLabel(this)));
    Body()->addWidget(MakeEdit(kExtensions));
    Body()->addStretch(1);

    // activated fires for the user's choice only, so setCurrentIndex in ShowValues does not start
    // a switch.
    connect(m_categories, &QComboBox::activated, this, &CCategoryOptionsDialog::OnCategorySwitch);
    // textEdited is silent on setText, so filling the fields in ShowCategory neither writes back
    // to the working copy nor marks the page changed.
    connect(static_cast<QLineEdit *>(Control(kFolder)), &QLineEdit::textEdited, this,
            [this](const QString &text) {
                m_values.SetFolderText(text);
                MarkChanged();
            });
    connect(static_cast<QLineEdit *>(Control(kExtensions)), &QLineEdit::textEdited, this,
            [this](const QString &text) {
                m_values.SetExtensionText(text);
                MarkChanged();
            });
    connect(static_cast<QPushButton *>(Control(kBrowse)), &QPushButton::clicked, this, [this] {
        // Cancelling gives an empty string and changes nothing. A chosen folder is stored by hand
        // below, because setText does not trigger the textEdited handler.
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), m_values.FolderText());
        if (chosen.isEmpty())
            return;
        static_cast<QLineEdit *>(Control(kFolder))->setText(chosen);
        m_values.SetFolderText(chosen);
        MarkChanged();
    });
}

void CCategoryOptionsDialog::ShowValues()
{
    m_showing = true;
    m_categories->clear();
    for (const CATEGORY &category : m_values.Categories()) {
        // IconID is an index into the five icons, and anything outside 0 to 4 takes the first: 3
        // gives 310, while 7 or -1 gives 297.
        const int icon = category.IconID >= 0 && category.IconID < 5 ? category.IconID : 0;
        m_categories->addItem(category.Name, category.CATEGORYID);
        static_cast<CQNComboBox *>(m_categories)
            ->SetItemIcon(m_categories->count() - 1, LoadIcon(kIcons[icon]));
    }
    // Set after the loop, because clear dropped the old selection and an index is valid only once
    // its item exists.
    m_categories->setCurrentIndex(m_values.ShownIndex());
    ShowCategory();
    m_showing = false;
}

void CCategoryOptionsDialog::ShowCategory()
{
    // With no category shown the labels get an empty name between the quotes.
    const CATEGORY *shown = m_values.Shown();
    const QString name = shown ? shown->Name : QString();
    static_cast<QLabel *>(Control(kFolderLabel))->setText(Label(36232, name, 36233));
    static_cast<QLabel *>(Control(kExtensionsLabel))->setText(Label(36234, name, 36235));
    static_cast<QLineEdit *>(Control(kFolder))->setText(m_values.FolderText());
    static_cast<QLineEdit *>(Control(kExtensions))->setText(m_values.ExtensionText());
}

void CCategoryOptionsDialog::OnCategorySwitch(int index)
{
    QString message;
    // The box has already moved to the picked entry by now, so a refusal must set it back to the
    // category whose fields are still shown.
    if (!m_values.Switch(index, &message)) {
        m_categories->setCurrentIndex(m_values.ShownIndex());
        MarkChanged();
        Message(this, message, QMessageBox::Warning);
        return;
    }
    ShowCategory();
    Control(kExtensions)->setFocus();
}
