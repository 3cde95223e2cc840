/*
 * Lets the user create a category or change its name, folder, extensions and icon. The constructor
 * only builds the widgets; the values set afterwards are copied into them by Init at the first
 * show. While the user types a name, FollowName rewrites the folder to match. On OK, accept copies
 * the fields back into the members and closes only after the name, extension and folder checks
 * have passed. It does not write to the store itself; the store is read for the categories to
 * compare with.
 */
#include "dialogs/categories/AddCategoryDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "core/PaneMessages.h"
#include "core/PostedMessage.h"
#include "dialogs/categories/ExtensionClash.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/QNComboBox.h"
#include "store/DownloadStore.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

enum : unsigned int {
    IDOK = 1,
    IDCANCEL = 2,
    IDS_NAME = 1300,
    IDS_FOLDER = 1301,
    IDS_EXTENSIONS = 1302,
    IDS_ICON = 1303,
    IDS_EXTENSIONS_HINT = 1304,
};
// Indexed by the icon number, so there must be an entry for every number below kIconCount.
constexpr unsigned int kCategoryIcons[] = {297, 308, 304, 310, 306};
constexpr int kPreviewSize = 32;

constexpr CDialogTexts Text {CAddCategoryDialog::kDialogId};

// A combo box without a selection reports -1, which becomes icon 0 like any other number out of
// range.
int ClampIcon(int nIcon)
{
    return nIcon >= 0 && nIcon < CAddCategoryDialog::kIconCount ? nIcon : 0;
}

} // namespace

CAddCategoryDialog::CAddCategoryDialog(CDownloadStore &store, const QString &downloadDir, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_downloadDir(downloadDir)
    , m_heading(CLanguageText::Load(text_ids::kTextCategory))
    , m_descriptionText(CLanguageText::Load(text_ids::kTextChooseANameAFolder))
{
    setWindowTitle(Text(0));
    BuildLayout();
}

// Has to be called before the first show, because Init copies the name and headings into the
// widgets only once. It replaces both headings, so a caller with its own must call SetHeadings
// afterwards.
void CAddCategoryDialog::SetEditing(uint32_t nID, const QString &name)
{
    m_editing = true;
    m_editID = nID;
    m_name = name;
    SetHeadings(CLanguageText::Load(text_ids::kTextEditCategory),
                CLanguageText::Load(text_ids::kTextChangeTheNameFolderIcon));
}

void CAddCategoryDialog::SetHeadings(const QString &heading, const QString &description)
{
    m_heading = heading;
    m_descriptionText = description;
}

void CAddCategoryDialog::BuildLayout()
{
    m_headingLabel = new QLabel(this);
    QFont font(CLanguageText::Load(text_ids::kTextSans));
    font.setPointSize(10);
    font.setWeight(QFont::DemiBold);
    m_headingLabel->setFont(font);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);

    m_nameEdit = new QLineEdit(this);
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setMinimumWidth(320);
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    m_extensions = new QLineEdit(this);
    m_extensions->setPlaceholderText(Text(IDS_EXTENSIONS_HINT));
    // The same ID comes back as WParam in event(), where it tells this combo box's messages from
    // others.
    m_icon = new CQNComboBox(int(IDC_ICON), this);
    m_icon->SetDrawText(false);
    m_icon->setIconSize(QSize(16, 16));
    m_preview = new QLabel(this);
    m_preview->setFixedSize(kPreviewSize, kPreviewSize);

    auto *grid = new QGridLayout;
    auto label = [this](unsigned int id, QWidget *buddy) {
        auto *l = new QLabel(Text(id), this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(IDS_NAME, m_nameEdit), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1, 1, 2);
    grid->addWidget(label(IDS_FOLDER, m_folderEdit), 1, 0);
    grid->addWidget(m_folderEdit, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(label(IDS_EXTENSIONS, m_extensions), 2, 0);
    grid->addWidget(m_extensions, 2, 1, 1, 2);
    auto *icons = new QHBoxLayout;
    icons->addWidget(m_icon);
    icons->addSpacing(12);
    icons->addWidget(m_preview);
    icons->addStretch();
    grid->addWidget(label(IDS_ICON, m_icon), 3, 0);
    grid->addLayout(icons, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(Text(IDOK), QDialogButtonBox::AcceptRole);
    // Makes Enter in one of the line edits press OK.
    m_ok->setDefault(true);
    buttons->addButton(Text(IDCANCEL), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddCategoryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddCategoryDialog::reject);
    // Only the user's typing moves the folder: filling the fields must not.
    connect(m_nameEdit, &QLineEdit::textEdited, this, &CAddCategoryDialog::OnNameEdited);
    connect(browse, &QToolButton::clicked, this, &CAddCategoryDialog::OnBrowse);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_headingLabel);
    layout->addWidget(m_description);
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(buttons);
}

void CAddCategoryDialog::showEvent(QShowEvent *event)
{
    // A dialog can be shown more than once, and running Init again would overwrite what the user
    // has typed.
    if (!m_initialised) {
        m_initialised = true;
        Init();
    }
    QDialog::showEvent(event);
}

void CAddCategoryDialog::Init()
{
    if (m_folder.isEmpty())
        m_folder = m_downloadDir;
    // The closing slash tells FollowName that the folder does not yet end in a typed name. For a
    // new category under "/d/", typing "M" therefore appends and gives "/d/M".
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    if (m_editing)
        setWindowTitle(CLanguageText::Load(text_ids::kTextCategoryProperties));
    // A category being edited moves its folder along with a rename.
    m_followName = m_editing;
    m_headingLabel->setText(m_heading);
    m_description->setText(m_descriptionText);

    // The number is used as a table index by ShowPreview, so it is brought into range first.
    m_iconNumber = ClampIcon(m_iconNumber);
    m_icon->clear();
    for (int i = 0; i < kIconCount; ++i) {
        m_icon->addItem(QString(), i);
        m_icon->SetItemIcon(i, LanguageIcon(kCategoryIcons[i]));
    }
    m_icon->setCurrentIndex(m_iconNumber);
    ShowPreview();

    m_nameEdit->setText(m_name);
    m_folderEdit->setText(m_folder);
    m_extensions->setText(m_extensionsText);
    m_nameEdit->setFocus();
    // A built-in category keeps its name, so the cursor goes to the extensions instead. As a
    // read-only field sends no textEdited, the folder does not follow either.
    if (m_builtIn) {
        m_nameEdit->setReadOnly(true);
        m_extensions->setFocus();
    }
    // The categories are read once here, and CheckName and CheckExtensions both compare against
    // this copy.
    m_categories.clear();
    LoadCategoryTree(m_store, m_categories);
}

bool CAddCategoryDialog::event(QEvent *event)
{
    // Every posted message is consumed here, but only a new selection in the icon box has an
    // effect. Other events go on to QDialog.
    if (event->type() == CPostedMessage::EventType()) {
        const auto *message = static_cast<CPostedMessage *>(event);
        if (message->Message() == UM_COMBO_SELCHANGE && message->WParam() == IDC_ICON)
            OnIconChosen();
        return true;
    }
    return QDialog::event(event);
}

void CAddCategoryDialog::OnIconChosen()
{
    m_iconNumber = ClampIcon(m_icon->currentIndex());
    ShowPreview();
}

void CAddCategoryDialog::ShowPreview()
{
    m_preview->setPixmap(LanguageIcon(kCategoryIcons[m_iconNumber]).pixmap(kPreviewSize, kPreviewSize));
}

// Cuts at the last slash and drops it: "/a/b" gives "/a", "/a/b/" gives "/a/b", and a text without
// a slash gives an empty one.
QString CAddCategoryDialog::DirectoryPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Computes the folder for a newly typed name. Without a closing slash the last part is taken as
// the previous name and replaced: "/d/M" with "Mu" gives "/d/Mu". With one, bFollow decides:
// "/d/Music/" with "Musi" becomes "/d/Musi" when following, while "/d/" with "M" becomes "/d/M"
// when not.
QString CAddCategoryDialog::FollowName(const QString &folder, const QString &name, bool &bFollow)
{
    if (!folder.endsWith(QLatin1Char('/'))) {
        // Clearing the name turns "/d/Musi" into "/d/". Following must end there, or the next
        // letter would replace "d" instead of being added below it.
        if (name.isEmpty())
            bFollow = false;
        return DirectoryPart(folder) + QLatin1Char('/') + name;
    }
    if (bFollow)
        return DirectoryPart(folder.chopped(1)) + QLatin1Char('/') + name;
    return folder + name;
}

void CAddCategoryDialog::OnNameEdited(const QString &name)
{
    // m_followName is passed by reference, so FollowName can switch it off for the edits that come
    // after.
    m_folderEdit->setText(FollowName(m_folderEdit->text(), name, m_followName));
}

void CAddCategoryDialog::OnBrowse()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_folderEdit->text());
    // A cancelled folder dialog returns an empty string, and the folder then stays as it was.
    if (!folder.isEmpty())
        m_folderEdit->setText(folder);
}

// Only shows the message; the caller has to return by itself to keep the dialog open.
void CAddCategoryDialog::Stop(const QString &text)
{
    QMessageBox::critical(this, QString::fromLatin1(kQuarnWindowTitle), text);
}

void CAddCategoryDialog::accept()
{
    // Trimmed first, so that "Music " is the same name as "Music".
    m_name = m_nameEdit->text().trimmed();
    m_folder = m_folderEdit->text().trimmed();
    m_extensionsText = m_extensions->text();
    m_iconNumber = ClampIcon(m_icon->currentIndex());
    // These checks show their own messages. The folder check comes last because it may create a
    // directory, which should not happen for input that is refused for another reason.
    if (!CheckName() || !CheckExtensions())
        return;
    if (m_name.isEmpty()) {
        Stop(CLanguageText::Load(text_ids::kTextPleaseEnterANameFor));
        return;
    }
    if (m_folder.isEmpty()) {
        Stop(CLanguageText::Load(text_ids::kTextPleaseEnterAFolderFor));
        return;
    }
    if (!EnsureFolder())
        return;
    QDialog::accept();
}

bool CAddCategoryDialog::CheckName()
{
    const uint32_t self = m_editing ? m_editID : 0;
    for (const CATEGORY &category : m_categories) {
        // The category being edited is skipped, since it would otherwise clash with itself when
        // its name stays the same. Names that differ only in letter case count as equal.
        if (category.CATEGORYID != self && category.Name.compare(m_name, Qt::CaseInsensitive) == 0) {
            Stop(CLanguageText::Load(text_ids::kTextAnotherCategoryAlreadyHasThis));
            return false;
        }
    }
    return true;
}

bool CAddCategoryDialog::CheckExtensions()
{
    const uint32_t self = m_editing ? m_editID : 0;
    QString message;
    // The edited category's ID is passed along as well, and the message is shown only when Check
    // returns false.
    if (CExtensionClash::Check(m_categories, self, m_extensionsText, &message))
        return true;
    QMessageBox::warning(this, QString::fromLatin1(kQuarnWindowTitle), message);
    return false;
}

bool CAddCategoryDialog::EnsureFolder()
{
    if (QFileInfo(m_folder).isDir())
        return true;
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, QString::fromLatin1(kQuarnWindowTitle),
                              CLanguageText::Load(text_ids::kTextTheFolderDoesNotExist),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // No and Cancel both return to the open dialog without creating anything.
    if (answer != QMessageBox::Yes)
        return false;
    // With an error code, create_directories reports a failure of the file system without
    // throwing. The code itself is not evaluated: whether the folder exists afterwards decides.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_folder.toStdString()), error);
    if (QFileInfo(m_folder).isDir())
        return true;
    Stop(CLanguageText::Load(text_ids::kTextTheFolderCouldNotBe));
    return false;
}
