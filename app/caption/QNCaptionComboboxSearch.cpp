/*
 * Turns the text typed into an editable box into a search address and emits it. Return or Enter,
 * caught by the event filter, and outside callers both end in RunSearch, which records the text in
 * the drop-down list and combines the portal, the text and the search type shared through
 * CQNCaptionBar. The placeholder comes from the same shared object but is only copied in by
 * ResetPlaceholder, so after a change of search type that method has to run before the box shows
 * it.
 */
#include "app/caption/QNCaptionComboboxSearch.h"

#include "app/WebPageCommands.h"
#include "app/caption/ComboTextWidth.h"
#include "app/caption/QNCaptionBar.h"
#include "core/SearchAddress.h"
#include "platform/TraceSink.h"
#include "util/LanguageText.h"

#include <QKeyEvent>
#include <QLineEdit>

CQNCaptionComboboxSearch::CQNCaptionComboboxSearch(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Qt must not add entries on Enter itself: RunSearch adds them, trimmed and checked for
    // duplicates.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
    // The edit field is the box's focus proxy: typed keys reach the box, which
    // hands them to the field directly, past any filter on the field.
    installEventFilter(this);
    ResetPlaceholder(false);
}

bool CQNCaptionComboboxSearch::IsPlaceholderText(const QString &text) const
{
    // Both texts are loaded at each call, so the comparison follows the current language.
    return !text.isEmpty() && (text == CLanguageText::Load(306) || text == CLanguageText::Load(307));
}

void CQNCaptionComboboxSearch::ResetPlaceholder(bool force)
{
    lineEdit()->setPlaceholderText(CQNCaptionBar::GetInstance()->GetSearchPlaceholder());
    if (force || IsPlaceholderText(currentText()))
        setEditText(QString());
}

int CQNCaptionComboboxSearch::LeastWidth() const
{
    // Measures the placeholder now in the field, so the result is current only after
    // ResetPlaceholder.
    return ComboWidthForText(*this, lineEdit()->placeholderText());
}

void CQNCaptionComboboxSearch::RunSearch()
{
    const QString text = TrimBlanks(currentText());
    // MatchFixedString ignores case: with "Music" in the list, "music" adds nothing. Empty text is
    // not recorded either, but still goes on to the address.
    if (!text.isEmpty() && findText(text, Qt::MatchFixedString) < 0)
        addItem(text);
    const QString address = SearchBaseAddress(SearchPortal())
        + CaptionSearchQuery(text, CQNCaptionBar::GetInstance()->GetSearchType());
    // The portal is a setting: anything but a web address is not opened.
    if (!CWebPageCommands::IsOpenableAddress(address)) {
        platform::TraceSink::Write(QStringLiteral("CQNCaptionComboboxSearch::RunSearch-1\r\n"));
        return;
    }
    emit searchRequested(address);
}

bool CQNCaptionComboboxSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this || event->type() != QEvent::KeyPress)
        return QComboBox::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Tested before the Control check, so Control+Enter searches too. Returning true keeps the key
    // from QComboBox.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        RunSearch();
        return true;
    }
    if (!(key->modifiers() & Qt::ControlModifier))
        return QComboBox::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_A:
        lineEdit()->selectAll();
        break;
    case Qt::Key_C:
        lineEdit()->copy();
        break;
    case Qt::Key_V:
        lineEdit()->paste();
        break;
    case Qt::Key_X:
        lineEdit()->cut();
        break;
    default:
        break; // every other Control key (undo included) does nothing here
    }
    return true;
}

void CQNCaptionComboboxSearch::focusInEvent(QFocusEvent *event)
{
    if (IsPlaceholderText(currentText()))
        setEditText(QString());
    QComboBox::focusInEvent(event);
}

void CQNCaptionComboboxSearch::focusOutEvent(QFocusEvent *event)
{
    // The base class finishes first; the reset is not forced, so a typed search survives the loss
    // of focus.
    QComboBox::focusOutEvent(event);
    ResetPlaceholder(false);
}
