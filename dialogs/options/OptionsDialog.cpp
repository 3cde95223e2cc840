/*
 * Builds the options window and moves the page values between the document's settings, the shared
 * record m_values and the page widgets. Loading fills m_values and then has each page show its
 * part; applying reads the widgets back into m_values, hands the record to COptionsApply::Run and
 * shows the record again, since Run may have altered it. The tree and the page stack are kept in
 * step through OnTreeSelection and SelectPage, which find pages by title. The constructor creates
 * pages and buttons before it builds the tree and loads values, because both later steps use them.
 */
#include "dialogs/options/OptionsDialog.h"
#include "dialogs/common/DialogTexts.h"

#include "core/QNDownloadDoc.h"
#include "dialogs/options/CategoryOptionsDialog.h"
#include "dialogs/options/ColoursOptionsDialog.h"
#include "dialogs/options/CompletionOptionsDialog.h"
#include "dialogs/options/ConnectionOptionsDialog.h"
#include "dialogs/options/DownloadOptionDialog.h"
#include "dialogs/options/GeneralOptionsDialog.h"
#include "dialogs/options/PasswordsOptionsDialog.h"
#include "dialogs/options/ProxyOptionsDialog.h"
#include "dialogs/options/SchedulerOptionsDialog.h"
#include "dialogs/options/SoundsOptionsDialog.h"
#include "platform/RegistryBatch.h"
#include "store/AccountPersistence.h"
#include "store/AccountStore.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr unsigned int kRootIcon = 165;
// Control ids in the dialog's template: each one selects the button's text and also becomes its
// object name.
constexpr unsigned int kOk = 1, kCancel = 2;
constexpr int kTreeWidth = 180;
constexpr int kTreeIconSize = 32;

// The tree's picture of each page, in tree order.
constexpr unsigned int kTreeIcons[] = {157, 506, 155, 159, 156, 348, 153, 158, 160, 311};

// Reads the categories afresh from the store on each call, so a reload after
// ResetDefaultCategories picks up the restored ones.
QList<CATEGORY> StoredCategories(CQNDownloadDoc &doc)
{
    QList<CATEGORY> categories;
    LoadCategoryTree(doc.Store(), categories);
    return categories;
}

} // namespace

// The pages are given references into m_values, so a page and Apply work on the same record
// without copying. The lambda for the passwords page captures `accounts` by reference, so the
// store has to outlive the dialog.
COptionsDialog::COptionsDialog(CQNDownloadDoc &doc, CAccountStore &accounts,
                               std::function<void()> applyDisplayOptions, QWidget *parent)
    : QDialog(parent)
    , m_doc(doc)
    , m_services(doc, std::move(applyDisplayOptions))
{
    setWindowTitle(CDialogTexts::Load(kTemplate, 0));
    setWindowIcon(COptionsPage::LoadIcon(128));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QString::number(kTree));
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(kTreeIconSize, kTreeIconSize));
    m_tree->setFixedWidth(kTreeWidth);
    // A double click on the root must not fold the page list away.
    m_tree->setExpandsOnDoubleClick(false);
    m_stack = new QStackedWidget(this);

    // The pages in tree order; the Colours page is listed too, so its
    // colours can be changed.
    auto add = [this](COptionsPage *page) {
        // m_pages fixes the order of the tree items and of loading and reading; the stack becomes
        // the widget's parent and shows one page at a time.
        m_pages.push_back(page);
        m_stack->addWidget(page);
        connect(page, &COptionsPage::changed, this, [this] { EnableApply(true); });
        return page;
    };
    add(new CGeneralOptionsDialog(m_values.general, this));
    add(new CDownloadOptionDialog(m_values.download, this));
    add(new CConnectionOptionsDialog(m_values.connection, this));
    add(new CProxyOptionsDialog(m_values.proxy, this));
    // add() returns the base type, which is enough here since only the title is needed later. The
    // three pages below are cast back to their own class for their typed members.
    m_completion = add(new CCompletionOptionsDialog(
        m_values.completion, [this] { m_doc.DeleteCompleted(); }, this));
    m_categories =
        static_cast<CCategoryOptionsDialog *>(add(new CCategoryOptionsDialog(m_values.categories, this)));
    m_scheduler =
        static_cast<CSchedulerOptionsDialog *>(add(new CSchedulerOptionsDialog(m_values.scheduler, this)));
    m_passwords = static_cast<CPasswordsOptionsDialog *>(add(new CPasswordsOptionsDialog(
        accounts, [&accounts] { SaveAccounts(accounts); }, this)));
    add(new CSoundsOptionsDialog(m_values.sounds, this));
    add(new CColoursOptionsDialog(m_values.colours, this));

    auto *buttons = new QHBoxLayout;
    QPushButton *defaults = new QPushButton(CDialogTexts::Load(kTemplate, kDefaults), this);
    defaults->setObjectName(QString::number(kDefaults));
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    QPushButton *ok = new QPushButton(CDialogTexts::Load(kTemplate, kOk), this);
    QPushButton *cancel = new QPushButton(CDialogTexts::Load(kTemplate, kCancel), this);
    // Has to exist before LoadPages runs: a changed signal raised while the pages load ends in
    // EnableApply, which uses this pointer unchecked.
    m_apply = new QPushButton(CDialogTexts::Load(kTemplate, kApply), this);
    m_apply->setObjectName(QString::number(kApply));
    ok->setObjectName(QString::number(kOk));
    cancel->setObjectName(QString::number(kCancel));
    // Defaults is already in the row, left of the stretch, so the loop adds just the other three,
    // which end up at the right edge in this order.
    for (QPushButton *button : {defaults, ok, cancel, m_apply}) {
        button->setAutoDefault(false); // Enter neither applies nor closes
        if (button != defaults)
            buttons->addWidget(button);
    }
    connect(ok, &QPushButton::clicked, this, &COptionsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionsDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &COptionsDialog::OnApply);
    connect(defaults, &QPushButton::clicked, this, &COptionsDialog::OnDefaults);

    auto *top = new QHBoxLayout;
    top->addWidget(m_tree);
    top->addWidget(m_stack, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    BuildTree();
    LoadPages(m_doc.Settings());
    // Values the pages had to correct on loading (a start setting of 0, an
    // older user-agent text, ...) are changes Apply should store.
    const CSettings &settings = m_doc.Settings();
    // Done after LoadPages so that it overrides any changed signal sent while loading. Apply
    // starts disabled when the compared groups equal the settings, and enabled as soon as one of
    // them differs.
    EnableApply(!(m_values.general == settings.GetGeneral() && m_values.download == settings.GetDownload()
                  && m_values.connection == settings.GetConnection()
                  && m_values.scheduler == settings.GetScheduler() && m_values.sounds == settings.GetSounds()
                  && m_values.proxy == settings.GetProxy()
                  && m_values.completion == settings.GetCompletion()));
    resize(760, 560);
}

COptionsDialog::~COptionsDialog() = default;

// Makes one child item per page, so m_pages must be filled first. The child's text is the page's
// title, which SelectPage later uses as its key.
void COptionsDialog::BuildTree()
{
    m_root = new QTreeWidgetItem(m_tree, {CLanguageText::Load(text_ids::kTextOptions)});
    m_root->setIcon(0, COptionsPage::LoadIcon(kRootIcon));
    // Page i takes kTreeIcons[i], so the array must follow the order of the add() calls and have
    // an entry for each page: page 0 (general) gets 157, page 9 (colours) gets 311. A page added
    // without an icon would read past the end.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        auto *item = new QTreeWidgetItem(m_root, {m_pages[i]->Title()});
        item->setIcon(0, COptionsPage::LoadIcon(kTreeIcons[i]));
    }
    // Expanded before measuring, because the column's size hint considers laid-out rows and would
    // miss the titles of collapsed children.
    m_root->setExpanded(true);
    // Wide enough for the longest title of the language, never narrower than the design's.
    const int titles = static_cast<const QAbstractItemView *>(m_tree)->sizeHintForColumn(0);
    // With a frame of 1, titles 200 wide give 200 + 2 + 8 = 210, which is used; titles 150 wide
    // give 160, so the width stays at 180.
    m_tree->setFixedWidth(std::max(kTreeWidth, titles + 2 * m_tree->frameWidth() + 8));
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { OnTreeSelection(item); });
    // Comes after the connect, so this first selection runs OnTreeSelection, which shows the first
    // page and sets m_lastPageItem.
    m_tree->setCurrentItem(m_root->child(0));
}

void COptionsDialog::OnTreeSelection(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The jump back is queued because the tree is still in the middle of its own current-item
    // change when this handler runs.
    if (item == m_root) {
        // The root shows no page of its own: the last page stays.
        if (m_lastPageItem)
            QMetaObject::invokeMethod(
                this, [this] { m_tree->setCurrentItem(m_lastPageItem); }, Qt::QueuedConnection);
        return;
    }
    m_lastPageItem = item;
    SelectPage(item->text(0));
}

// Also called by OnApply to lead the user to a page. Setting the tree item then re-enters through
// OnTreeSelection; the check against currentItem() ends that loop, as the second pass finds the
// item already current. If titles were equal, the first page in tree order would win.
bool COptionsDialog::SelectPage(const QString &title)
{
    for (COptionsPage *page : m_pages) {
        if (page->Title() != title)
            continue;
        m_stack->setCurrentWidget(page);
        for (int i = 0; i < m_root->childCount(); ++i)
            if (m_root->child(i)->text(0) == title && m_tree->currentItem() != m_root->child(i))
                m_tree->setCurrentItem(m_root->child(i));
        return true;
    }
    return false;
}

COptionsPage *COptionsDialog::CurrentPage() const
{
    // The cast holds because the stack receives nothing but option pages, through add() in the
    // constructor.
    return static_cast<COptionsPage *>(m_stack->currentWidget());
}

// The categories come from the document's store, not from `settings`, so passing default settings
// does not by itself bring default categories. The widgets are filled last, once the record is
// complete.
void COptionsDialog::LoadPages(const CSettings &settings)
{
    COptionsApply::Load(m_values, settings);
    m_values.categories.Load(StoredCategories(m_doc));
    ShowAllValues();
}

void COptionsDialog::ShowAllValues()
{
    for (COptionsPage *page : m_pages)
        page->ShowValues();
}

void COptionsDialog::ReadAllValues()
{
    for (COptionsPage *page : m_pages)
        page->ReadValues();
}

void COptionsDialog::EnableApply(bool bEnable)
{
    m_apply->setEnabled(bEnable);
}

bool COptionsDialog::IsApplyEnabled() const
{
    return m_apply->isEnabled();
}

// Returns m_bCloseAllowed, which is true only for APPLY_DONE. OK calls this too, even while the
// Apply button is disabled.
bool COptionsDialog::OnApply()
{
    EnableApply(false);
    // Text typed into a page may still exist only in its widgets, so it has to be collected before
    // Run looks at m_values.
    ReadAllValues();
    QString message;
    COptionsApply::RESULT result;
    {
        // Settings, accounts and the log-in entry's values in one write of the file.
        platform::RegistryBatch oneWrite;
        // The block ends the batch right after Run, so it is not held open while the message box
        // below waits for an answer.
        result = COptionsApply::Run(m_values, m_services, message);
    }
    m_bCloseAllowed = result == COptionsApply::APPLY_DONE;
    // Shown after a refusal as well, so the widgets match what Run left in m_values.
    ShowAllValues();
    if (!m_bCloseAllowed) {
        // A clash opens the categories page and enables Apply again for another try; a refused
        // scanner or folder opens the completion page. Other failures leave the current page in
        // place and just show the message.
        if (result == COptionsApply::APPLY_CATEGORY_CLASH) {
            SelectPage(m_categories->Title());
            EnableApply(true);
        } else if (result == COptionsApply::APPLY_SCANNER_REFUSED
                   || result == COptionsApply::APPLY_FOLDER_REFUSED) {
            SelectPage(m_completion->Title());
        }
        COptionsPage::Message(this, message, QMessageBox::Warning);
    }
    return m_bCloseAllowed;
}

// No is the default button, so confirming without choosing changes nothing.
void COptionsDialog::OnDefaults()
{
    if (COptionsPage::Message(this, CLanguageText::Load(text_ids::kTextDoYouWantToSet), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The defaults reach the pages only: the settings keep their values until
    // Apply, so Cancel leaves every group as it was.
    CSettings defaults;
    defaults.SetDefaults();
    // Acts on the document itself and must precede LoadPages, which rereads the categories from
    // the store.
    m_doc.ResetDefaultCategories();
    LoadPages(defaults);
    EnableApply(true);
}

// The dialog stays open when applying fails, so the user can correct the value that was refused.
void COptionsDialog::accept()
{
    if (OnApply())
        QDialog::accept();
}

// QDialog would use Enter to press a default button, so both Enter keys are swallowed here. Other
// keys, such as Escape for Cancel, keep their usual effect.
void COptionsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
