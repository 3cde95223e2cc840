/*
 * The page on which one new download is described: address, file name, folder, category, login,
 * connections, priority and start choice. Init() fills the controls from the caller's values and
 * the settings, and Values() reads them back. Editing the address updates the file name, and the
 * name's extension can then choose the category and its folder. StartCheckURL() starts a check
 * that answers through posted messages; event() receives them and OnCheckMessage() puts the
 * findings into the same controls. A serial number separates the newest check from older ones, and
 * a count of running checks drives the checkRunning signal.
 */
#include "dialogs/adding/TabNewSettings.h"
#include "dialogs/common/LanguagePictures.h"

#include "core/CheckURL.h"
#include "core/DownloadAdder.h"
#include "core/PostedMessage.h"
#include "dialogs/accounts/ChooseAccountDialog.h"
#include "dialogs/categories/CategoryEditing.h"
#include "dialogs/common/DialogTexts.h"
#include "engine/net/ProxySettings.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "util/LanguageText.h"
#include "util/PathNames.h"
#include "util/ResourceIds.h"
#include "util/URLNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Controls of the page (ids of its texts in the language files).
enum : unsigned int {
    IDC_LOGIN = 1027,
    IDC_ACCOUNT = 1004,
    IDC_CHECK = 1237,
    // These three ids must stay consecutive: BuildLayout() subtracts the first and adds 1, so
    // 2037, 2038 and 2039 become the start settings 1, 2 and 3.
    IDC_START_NOW = 2037,
    IDC_ADD_ONLY = 2038,
    IDC_SCHEDULE = 2039,
    IDS_URL = 1300,
    IDS_FILE_NAME = 1301,
    IDS_FOLDER = 1302,
    IDS_CATEGORY = 1303,
    IDS_COMMENT = 1304,
    IDS_CONNECTIONS = 1305,
    IDS_PRIORITY = 1306,
    IDS_SIZE = 1307,
    IDS_USER = 1308,
    IDS_PASSWORD = 1309,
    IDS_START_GROUP = 1310,
    IDS_LOGIN_GROUP = 1311,
};
// The first five go with priorities 1 to 5, the sixth (213) with "not set".
constexpr unsigned int kPriorityIcons = 208; // 208-213
// Indexed by a category's icon number, 0 to 4; the first one also marks the category menu button.
constexpr unsigned int kCategoryIcons[] = {297, 308, 304, 310, 306};
constexpr int kCategoryChrome = 40; // a combo box's arrow and frame beside its icon and text

constexpr CDialogTexts Text {CTabNewSettings::kDialogId};

// Goes by the extension alone, so the file need not exist. When the icon theme lacks the type's
// own icon its generic one is tried, then the plain text icon.
QIcon FileTypeIcon(const QString &name)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(),
                            QIcon::fromTheme(type.genericIconName(),
                                             QIcon::fromTheme(QStringLiteral("text-x-generic"))));
}

} // namespace

CTabNewSettings::CTabNewSettings(CSettings &settings, ICategoryFolderSource &categories,
                                 IPageResolver *resolver, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_categories(categories)
    , m_resolver(resolver)
    , m_checks(std::make_shared<CCheckTable>())
{
    // The dialog also uses this title as the label of the page's tab.
    setWindowTitle(CLanguageText::Load(185));
    BuildLayout();
}

CTabNewSettings::~CTabNewSettings()
{
    // A check still running reports to a window id that is gone: its posts are dropped.
    m_checks->AbortAll();
}

void CTabNewSettings::BuildLayout()
{
    auto *grid = new QGridLayout;
    // The last addWidget() of each grid line carries the row++, so a widget added to a line has to
    // come before it.
    int row = 0;
    // The buddy lets a shortcut letter in the label's text move the focus to its field.
    auto label = [&](unsigned int id, QWidget *buddy) {
        auto *l = new QLabel(Text(id), this);
        l->setBuddy(buddy);
        return l;
    };
    m_url = new QLineEdit(this);
    m_check = new QPushButton(Text(IDC_CHECK), this);
    grid->addWidget(label(IDS_URL, m_url), row, 0);
    grid->addWidget(m_url, row, 1, 1, 3);
    grid->addWidget(m_check, row++, 4);

    m_fileName = new QLineEdit(this);
    m_fileIcon = new QLabel(this);
    m_fileIcon->setFixedSize(20, 20);
    grid->addWidget(label(IDS_FILE_NAME, m_fileName), row, 0);
    grid->addWidget(m_fileName, row, 1, 1, 3);
    grid->addWidget(m_fileIcon, row++, 4, Qt::AlignCenter);

    m_folder = new QLineEdit(this);
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    grid->addWidget(label(IDS_FOLDER, m_folder), row, 0);
    grid->addWidget(m_folder, row, 1, 1, 3);
    grid->addWidget(browse, row++, 4);

    m_category = new QComboBox(this);
    m_size = new QLabel(this);
    m_categoryMenu = new QToolButton(this);
    m_categoryMenu->setIcon(LanguageIcon(kCategoryIcons[0]));
    m_categoryMenu->setText(QStringLiteral("..."));
    auto *category = new QHBoxLayout;
    category->addWidget(m_category, 1);
    category->addWidget(m_categoryMenu);
    grid->addWidget(label(IDS_CATEGORY, m_category), row, 0);
    grid->addLayout(category, row, 1);
    grid->addWidget(new QLabel(Text(IDS_SIZE), this), row, 2, Qt::AlignRight);
    grid->addWidget(m_size, row++, 3, 1, 2);

    m_connections = new QSpinBox(this);
    // The spin box clamps what is set: a stored count of 16 shows as 10.
    m_connections->setRange(1, 10);
    m_priority = new QComboBox(this);
    grid->addWidget(label(IDS_CONNECTIONS, m_connections), row, 0);
    grid->addWidget(m_connections, row, 1, Qt::AlignLeft);
    grid->addWidget(label(IDS_PRIORITY, m_priority), row, 2, Qt::AlignRight);
    grid->addWidget(m_priority, row++, 3, 1, 2);
    // The row index is the priority's value: index 0 reads "1", index 4 reads "5", and index 5,
    // added after the loop, means not set.
    for (int i = 0; i < 5; ++i)
        m_priority->addItem(LanguageIcon(kPriorityIcons + i),
                            CLanguageText::Load(text_ids::kTextPriority) + QStringLiteral(" %1").arg(i + 1));
    m_priority->addItem(LanguageIcon(kPriorityIcons + 5), CLanguageText::Load(text_ids::kTextNotSet));

    m_comment = new QLineEdit(this);
    grid->addWidget(label(IDS_COMMENT, m_comment), row, 0);
    grid->addWidget(m_comment, row++, 1, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *loginBox = new QGroupBox(Text(IDS_LOGIN_GROUP), this);
    auto *loginGrid = new QGridLayout(loginBox);
    m_login = new QCheckBox(Text(IDC_LOGIN), loginBox);
    m_user = new QLineEdit(loginBox);
    m_password = new QLineEdit(loginBox);
    m_password->setEchoMode(QLineEdit::Password);
    m_account = new QPushButton(Text(IDC_ACCOUNT), loginBox);
    loginGrid->addWidget(m_login, 0, 0, 1, 2);
    loginGrid->addWidget(m_account, 0, 3, Qt::AlignRight);
    loginGrid->addWidget(label(IDS_USER, m_user), 1, 0);
    loginGrid->addWidget(m_user, 1, 1);
    loginGrid->addWidget(label(IDS_PASSWORD, m_password), 1, 2);
    loginGrid->addWidget(m_password, 1, 3);

    auto *startBox = new QGroupBox(Text(IDS_START_GROUP), this);
    auto *startRow = new QHBoxLayout(startBox);
    m_start = new QButtonGroup(this);
    for (unsigned int id : {IDC_START_NOW, IDC_ADD_ONLY, IDC_SCHEDULE}) {
        auto *radio = new QRadioButton(Text(id), startBox);
        m_start->addButton(radio, int(id - IDC_START_NOW + 1));
        startRow->addWidget(radio);
    }
    startRow->addStretch();

    m_status = new QLabel(this);
    m_status->setMinimumWidth(300);
    auto *page = new QVBoxLayout(this);
    page->addLayout(grid);
    page->addWidget(loginBox);
    page->addWidget(startBox);
    page->addWidget(m_status);
    page->addStretch();

    // textEdited fires for the user's typing only, so setText() calls on the address do not come
    // back into OnURLChanged(). The file name uses textChanged instead, because its icon has to
    // follow names set by code too.
    connect(m_url, &QLineEdit::textEdited, this, [this] { OnURLChanged(); });
    connect(m_fileName, &QLineEdit::textChanged, this, [this] { OnFileNameChanged(); });
    connect(m_login, &QCheckBox::toggled, this, [this] { ApplyLogin(); });
    // activated fires only for a pick by the user. Code that calls setCurrentIndex() therefore has
    // to set the folder itself.
    connect(m_category, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { OnCategorySelected(i); });
    connect(browse, &QToolButton::clicked, this, [this] { OnBrowse(); });
    connect(m_categoryMenu, &QToolButton::clicked, this, [this] { OnCategoryMenu(); });
    // Hides the category menu button until a store is given.
    SetCategoryStore(nullptr);
    connect(m_account, &QPushButton::clicked, this, [this] { OnAccount(); });
    connect(m_check, &QPushButton::clicked, this, [this] { StartCheckURL(); });
}

void CTabNewSettings::Init(const NEW_DOWNLOAD_VALUES &values, bool autoCategorize)
{
    m_values = values;
    m_autoCategorize = autoCategorize;
    // OnURLChanged() does nothing while this is set, so it must be cleared before the call near
    // the end.
    m_filling = true;
    QString first;
    // With two or more addresses in the text only the first is kept, and the file name is taken
    // from it in place of the caller's.
    if (SplitPastedURLs(m_values.strURL, first)) {
        m_values.strURL = first.trimmed();
        GetFileNameFromURL(m_values.strURL, m_values.strFileName);
        MakeValidFileName(m_values.strFileName);
    }
    m_url->setText(m_values.strURL);
    m_fileName->setText(m_values.strFileName);
    // Remembered so that OnURLChanged() can tell a derived name from one of the user's own: a
    // caller's name that differs from this one is kept when the address changes.
    GetFileNameFromURL(m_values.strURL.trimmed(), m_derivedName);
    MakeValidFileName(m_derivedName);
    m_size->setText(CLanguageText::Load(text_ids::kTextUnknown));
    // A count of 0 stands for "none given" and takes the number from the settings.
    m_connections->setValue(int(m_values.nConnections ? m_values.nConnections
                                                      : m_settings.GetConnection().ConcurrentConnections));
    const DOWNLOAD_OPTIONS download = m_settings.GetDownload();
    // Only 1 and 3 are taken as stored; 0, 2 or any other number selects button 2. This also
    // ensures that button() below finds one.
    const uint32_t start =
        download.StartSetting == 1 || download.StartSetting == 3 ? download.StartSetting : 2;
    m_start->button(int(start))->setChecked(true);
    m_folder->setText(m_values.strFolder.isEmpty() ? DownloadDir() : m_values.strFolder);
    // Anything above 5 is shown as "not set", the last row.
    m_priority->setCurrentIndex(int(std::min<uint32_t>(download.DefaultPriority, 5)));
    FillCategoryCombo();
    m_url->setReadOnly(m_values.bReadOnlyURL);
    m_login->setChecked(m_values.bLogin);
    m_user->setText(m_values.strUserName);
    m_password->setText(m_values.strPassword);
    m_comment->setText(m_values.strComment);
    m_filling = false;
    ApplyLogin();
    // For an editable address the category and folder are worked out from the file name. A
    // read-only one keeps the category and folder the caller gave, which is why they are put back
    // here after the general filling.
    if (!m_values.bReadOnlyURL) {
        OnURLChanged();
    } else {
        SelectCategoryId(m_values.nCategoryID);
        m_folder->setText(m_values.strFolder);
    }
    OnFileNameChanged();
    // The check starts without a click as soon as there is an address, and last, because it copies
    // the fields as they are now.
    if (!m_url->text().trimmed().isEmpty())
        StartCheckURL();
}

NEW_DOWNLOAD_VALUES CTabNewSettings::Values()
{
    // Starts from the caller's record so that members without a control here pass through
    // unchanged.
    NEW_DOWNLOAD_VALUES v = m_values;
    v.strURL = m_url->text();
    v.strFileName = m_fileName->text();
    v.strFolder = m_folder->text();
    v.strComment = m_comment->text();
    // Row 0 is the blank entry and gives id 0, no category.
    v.nCategoryID = m_category->currentIndex() > 0 ? m_category->currentData().toUInt() : 0;
    v.bLogin = m_login->isChecked();
    v.strUserName = m_user->text();
    v.strPassword = m_password->text();
    v.nConnections = uint32_t(m_connections->value());
    // An empty selection reports -1; the lower bounds turn that into priority 0 and, below, start
    // setting 1, so the casts to unsigned cannot wrap.
    v.nPriority = uint32_t(std::max(0, m_priority->currentIndex()));
    v.nStartSetting = uint32_t(std::max(1, m_start->checkedId()));
    return v;
}

// Returns true and the first address only when the text holds at least two; otherwise first is
// left empty and the caller keeps its text.
bool CTabNewSettings::SplitPastedURLs(const QString &text, QString &first)
{
    QString joined = text;
    // Each separator is replaced by exactly one '|', so a position in the joined text is the same
    // in the original, from which the address is cut.
    for (QChar &c : joined) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')
            || c == QLatin1Char(' '))
            c = QLatin1Char('|');
    }
    const QString lower = joined.toLower();
    const std::vector<qsizetype> starts = CDownloadAdder::FindURLStarts(lower, 2);
    first.clear();
    if (starts.size() < 2)
        return false;
    first = text.mid(starts[0], starts[1] - starts[0]);
    first.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('\t'));
    return true;
}

bool CTabNewSettings::TakeURLCredentials(QString &url, QString &user, QString &password)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return false;
    const qsizetype hostStart = scheme + 3;
    qsizetype slash = url.indexOf(QLatin1Char('/'), hostStart);
    if (slash < 0)
        slash = url.size();
    // Searches backwards from the first slash after the scheme, so an '@' in the path is not taken
    // for a login, and one inside the password does not end it early.
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), slash - 1);
    if (at < hostStart)
        return false;
    const QStringList pieces = url.mid(hostStart, at - hostStart).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // value() gives an empty string for a missing piece, so "joe@host" has an empty password.
    user = pieces.value(0);
    password = pieces.value(1);
    // In the example the host part starts at 6 and '@' is at 12, so 7 characters go, the '@'
    // included.
    url.remove(hostStart, at + 1 - hostStart);
    return true;
}

void CTabNewSettings::OnURLChanged()
{
    if (m_filling)
        return;
    // The name follows the address while the user has not written one of
    // their own, so typing an address letter by letter ends with its name.
    if (m_fileName->text().isEmpty() || m_fileName->text() == m_derivedName) {
        QString name;
        GetFileNameFromURL(m_url->text().trimmed(), name);
        MakeValidFileName(name);
        m_derivedName = name;
        m_fileName->setText(name);
    }
    QString url = m_url->text();
    QString user, password;
    if (TakeURLCredentials(url, user, password)) {
        m_url->setText(url);
        // An address with nothing usable before the '@' is still shortened, but the login already
        // in the fields stays.
        if (!user.isEmpty()) {
            m_user->setText(user);
            m_password->setText(password);
        }
    }
    // Holds for a name just taken from the address and for one that was already in the field.
    if (!m_user->text().isEmpty())
        m_login->setChecked(true);
    // Has to come after the file name is set, since the category is chosen by that name's
    // extension.
    ApplyCategoryForFile();
    ApplyLogin();
    OnFileNameChanged();
}

void CTabNewSettings::OnFileNameChanged()
{
    m_fileIcon->setPixmap(FileTypeIcon(m_fileName->text()).pixmap(16, 16));
}

// Called directly as well as from the box's toggled signal, because that signal stays silent when
// a setting does not change the box.
void CTabNewSettings::ApplyLogin()
{
    const bool on = m_login->isChecked();
    m_user->setEnabled(on);
    m_password->setEnabled(on);
    m_account->setEnabled(on);
}

QString CTabNewSettings::DownloadDir() const
{
    return m_settings.GetCompletion().DownloadDir;
}

// Reloads the tree and rebuilds the list. Afterwards the blank row 0 is current, so a caller that
// wants another category must select it again.
void CTabNewSettings::FillCategoryCombo()
{
    m_tree = m_categories.LoadCategoryTree();
    m_category->clear();
    m_category->addItem(QString(), 0u);
    for (const CATEGORY_FOLDER_ENTRY &entry : m_tree) {
        // Out-of-range icon numbers are clamped: -1 gives the first icon, 7 the fifth.
        const unsigned int icon = kCategoryIcons[std::clamp(entry.icon, 0, 4)];
        m_category->addItem(LanguageIcon(icon), entry.name, entry.id);
    }
    // The list is as wide as its longest name, in every language, with room
    // for the icon, the arrow and the frame.
    int widest = 0;
    for (int i = 0; i < m_category->count(); ++i)
        widest = std::max(widest, m_category->fontMetrics().horizontalAdvance(m_category->itemText(i)));
    m_category->setMinimumWidth(widest + m_category->iconSize().width() + kCategoryChrome);
}

// An id that is not in the list leaves the selection as it is; id 0 finds the blank row.
void CTabNewSettings::SelectCategoryId(uint32_t id)
{
    const int index = m_category->findData(id);
    if (index >= 0)
        m_category->setCurrentIndex(index);
}

// Chooses category and folder from the file name's extension. The first category that claims the
// extension decides; if the list has no row of its name, the search ends and the defaults below
// apply.
void CTabNewSettings::ApplyCategoryForFile()
{
    m_tree = m_categories.LoadCategoryTree();
    const QString name = m_fileName->text();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (m_autoCategorize && dot >= 0) {
        // Only the part after the last dot counts, in lower case: "Backup.tar.GZ" is looked up as
        // "gz".
        const QString extension = name.mid(dot + 1).toLower();
        for (const CATEGORY_FOLDER_ENTRY &entry : m_tree) {
            if (!entry.extensions.contains(extension))
                continue;
            // Starts at 1 to pass over the blank row. Rows are matched by name, without regard to
            // case.
            for (int i = 1; i < m_category->count(); ++i) {
                if (m_category->itemText(i).compare(entry.name, Qt::CaseInsensitive) == 0) {
                    m_category->setCurrentIndex(i);
                    // A category without a folder leaves the folder field as it was.
                    if (!entry.folder.isEmpty())
                        m_folder->setText(entry.folder);
                    return;
                }
            }
            break;
        }
    }
    // Also reached when automatic choice is off or the name has no dot: an earlier category and
    // folder are replaced by none and the default directory.
    m_category->setCurrentIndex(0);
    m_folder->setText(DownloadDir());
}

void CTabNewSettings::OnCategorySelected(int index)
{
    if (index >= 1) {
        const uint32_t id = m_category->itemData(index).toUInt();
        // Uses the tree as last loaded. An id that is no longer in it leaves the folder unchanged.
        for (const CATEGORY_FOLDER_ENTRY &entry : m_tree) {
            if (entry.id == id) {
                m_folder->setText(entry.folder);
                return;
            }
        }
        return;
    }
    m_folder->setText(DownloadDir());
}

void CTabNewSettings::SetCategoryStore(CDownloadStore *pStore)
{
    // The page keeps only the pointer, so the store must outlive its use here. Null is allowed and
    // switches category editing off.
    m_store = pStore;
    m_categoryMenu->setVisible(pStore != nullptr);
}

// Dereferences m_store, so every caller tests the pointer first.
CCategoryEditing CTabNewSettings::Editing()
{
    // This page's own texts for a refused add or delete.
    return CCategoryEditing(
        *m_store, [this] { return DownloadDir(); }, this, CATEGORY_EDIT_TEXTS {240, 242, 241});
}

void CTabNewSettings::OnCategoryMenu()
{
    if (!m_store)
        return;
    // The third argument tells the menu whether a real category is selected, not the blank row.
    CCategoryEditing::RunPageMenu(this, m_categoryMenu, m_category->currentIndex() > 0,
                                  {[this] { OnAddCategory(); }, [this] { OnEditCategory(); },
                                   [this] { OnDeleteCategory(); }});
}

// The category just added or edited is chosen by its id and gives its folder.
void CTabNewSettings::ChooseCategory(uint32_t id)
{
    // The order matters: refilling resets the selection, so the id is selected afterwards. The
    // folder is then set by a direct call, because selecting from code does not fire activated.
    FillCategoryCombo();
    SelectCategoryId(id);
    OnCategorySelected(m_category->currentIndex());
}

void CTabNewSettings::OnAddCategory()
{
    const uint32_t selected = m_category->currentIndex() > 0 ? m_category->currentData().toUInt() : 0;
    if (!m_store)
        return;
    // A result of 0 means nothing was added, and the page stays as it is.
    if (const uint32_t id = Editing().AddCategory(selected))
        ChooseCategory(id);
}

void CTabNewSettings::OnEditCategory()
{
    const uint32_t selected = m_category->currentIndex() > 0 ? m_category->currentData().toUInt() : 0;
    // The blank row has id 0 and cannot be edited.
    if (m_store && selected != 0 && Editing().EditCategory(selected))
        ChooseCategory(selected);
}

void CTabNewSettings::OnDeleteCategory()
{
    const uint32_t selected = m_category->currentIndex() > 0 ? m_category->currentData().toUInt() : 0;
    if (!m_store || !Editing().DeleteCategory(selected))
        return;
    // The deleted category may have supplied the folder, so both fields return to their defaults.
    FillCategoryCombo();
    m_category->setCurrentIndex(0);
    m_folder->setText(DownloadDir());
}

void CTabNewSettings::OnBrowse()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_folder->text());
    // A cancelled choice returns an empty string and keeps the present folder.
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

// Keeps the account choice as a function, so OnAccount() needs no knowledge of the store. The
// store is captured by pointer and must live as long as the page can use it; null removes the
// function and makes the button do nothing.
void CTabNewSettings::SetAccounts(CAccountStore *accounts, std::function<void()> save)
{
    if (!accounts) {
        m_chooseAccount = nullptr;
        return;
    }
    m_chooseAccount = [this, accounts, save = std::move(save)](const QString &site, QString &user,
                                                               QString &password) {
        CChooseAccountDialog chooser(*accounts, save, this);
        // A login typed here is offered as a new account of the site.
        if (!user.isEmpty() && !password.isEmpty())
            chooser.SetProposal(site, user, password);
        // On Cancel user and password are not touched.
        if (chooser.exec() != QDialog::Accepted)
            return false;
        user = chooser.ChosenUserName();
        password = chooser.ChosenPassword();
        return true;
    };
}

void CTabNewSettings::OnAccount()
{
    if (!m_chooseAccount)
        return;
    // Works on copies; the fields and the login box change only when an account was chosen.
    QString user = m_user->text(), password = m_password->text();
    if (m_chooseAccount(GetURLRoot(m_url->text().trimmed()), user, password)) {
        m_user->setText(user);
        m_password->setText(password);
        m_login->setChecked(true);
    }
}

// Stops earlier checks, copies the present fields into a parameter record and starts a new check
// with it. Later edits of the page do not reach a check that is already running.
void CTabNewSettings::StartCheckURL()
{
    AbortChecks();
    auto param = std::make_shared<CHECK_URL_PARAM>();
    param->input.strURL = m_url->text().trimmed();
    param->input.strFileName = m_fileName->text();
    param->input.bLogin = m_login->isChecked();
    param->input.strUserName = m_user->text();
    param->input.strPassword = m_password->text();
    param->input.strUserAgent = m_settings.GetConnection().UserAgentString;
    param->input.nTimeoutSeconds = m_checkTimeout;
    param->input.proxy = HttpProxySettingsFrom(m_settings.GetProxy());
    param->pResolver = m_resolver;
    param->table = m_checks;
    // Raising the serial makes late reports of the earlier checks out of date; OnCheckMessage()
    // drops them by this number.
    const quint64 serial = ++m_checkSerial;
    const uint32_t window = m_windowId.Get();
    // Captures the window id and the serial, not the page, so it can still be called after the
    // page is gone.
    param->post = [window, serial](uint32_t message, const CHECK_URL_RESULT &result) {
        auto posted = std::make_unique<CPostedMessage>(message, serial);
        posted->SetPayload(std::make_unique<CHECK_URL_RESULT>(result));
        CWindowRegistry::Post(window, std::move(posted));
    };
    // A check that did not start is not counted, otherwise the count would wait for a finish that
    // does not come and OK would stay off.
    if (!StartCheckURLThread(param))
        return;
    ++m_runningChecks;
    m_check->setEnabled(false);
    emit checkRunning(true);
}

void CTabNewSettings::AbortChecks()
{
    m_checks->AbortAll();
}

bool CTabNewSettings::CloseChecks(int rounds, int waitMs)
{
    return m_checks->CloseAndWait(rounds, waitMs);
}

bool CTabNewSettings::event(QEvent *e)
{
    // The type has to be tested before the cast below; other events go to QWidget.
    if (e->type() != CPostedMessage::EventType())
        return QWidget::event(e);
    auto *posted = static_cast<CPostedMessage *>(e);
    // The serial travels in WParam(). A message without a check result is taken but has no effect.
    if (const CHECK_URL_RESULT *result = posted->Payload<CHECK_URL_RESULT>())
        OnCheckMessage(posted->Message(), posted->WParam(), *result);
    return true;
}

void CTabNewSettings::OnCheckMessage(uint32_t message, quint64 serial, const CHECK_URL_RESULT &result)
{
    // Tested before the serial, because stopped checks must be counted down too. With an old and a
    // new check the count is 2: the first finish leaves 1 and OK stays off, the second gives 0 and
    // releases it.
    if (message == UM_CHECK_DONE) {
        // OK comes back only when no check runs any more, so a stopped older
        // check cannot let the dialog close under a newer one.
        if (m_runningChecks > 0 && --m_runningChecks == 0) {
            m_check->setEnabled(true);
            emit checkRunning(false);
        }
        return;
    }
    if (serial != m_checkSerial)
        return; // a check that was told to stop
    switch (message) {
    case UM_CHECK_STATUS:
        m_status->setText(result.strStatus);
        // Empty members mean the check has nothing new for that field, so what is shown stays.
        if (!result.strSizeText.isEmpty())
            m_size->setText(result.strSizeText);
        // Setting the address from code does not run OnURLChanged(); the category is updated by
        // its own message below.
        if (!result.strURL.isEmpty() && !m_values.bReadOnlyURL)
            m_url->setText(result.strURL);
        if (!result.strFileName.isEmpty())
            m_fileName->setText(result.strFileName);
        break;
    case UM_CHECK_CATEGORIZE:
        // With a read-only address the caller's category and folder stay in force.
        if (!m_values.bReadOnlyURL)
            ApplyCategoryForFile();
        break;
    case UM_CHECK_NO_RESUME:
        // The disabled box still gives its value, so Values() returns 1 connection.
        m_connections->setValue(1);
        m_connections->setEnabled(false);
        break;
    default:
        break;
    }
}
