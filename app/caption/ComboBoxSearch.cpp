/*
 * Runs a web search from an editable box: the trimmed text goes into the history, is joined to the
 * portal's address as a query, is checked, and is then handed to the opener. Enter takes the same
 * path through RunSearch. The opener's result is not used, so a returned address does not tell
 * whether a browser started.
 */
#include "app/caption/ComboBoxSearch.h"

#include "app/WebPageCommands.h"
#include "core/SearchAddress.h"
#include "platform/TraceSink.h"
#include "util/LanguageText.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUrl>

CComboBoxSearch::CComboBoxSearch(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Keeps Qt from adding the text on Enter; RunSearch fills the history itself, trimmed and
    // without duplicates.
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setPlaceholderText(GetPlaceholder(m_searchType));
    m_opener = [](const QString &address) {
        return QDesktopServices::openUrl(QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode));
    };
}

QString CComboBoxSearch::GetPlaceholder(int type)
{
    switch (type) {
    case 0:
        return CLanguageText::Load(306);
    case 1:
        return CLanguageText::Load(353);
    default:
        return {};
    }
}

QString CComboBoxSearch::RunSearch(int request)
{
    const int type = request == 1 ? 1 : m_searchType;
    const QString text = TrimBlanks(currentText());
    // Case counts, so "Cat" and "cat" are two entries. The text is added before the address is
    // checked and stays listed even if the search is refused.
    if (!text.isEmpty() && findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        addItem(text);
    const QString address = SearchBaseAddress(SearchPortal()) + WebSearchQuery(text, type);
    // The portal is a setting: only a web address goes to the desktop.
    if (!CWebPageCommands::IsOpenableAddress(address)) {
        platform::TraceSink::Write(QStringLiteral("CComboBoxSearch::RunSearch-1\r\n"));
        return {};
    }
    if (m_opener)
        m_opener(address);
    return address;
}

void CComboBoxSearch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RunSearch(0);
        // Returning here keeps QComboBox from handling Enter as well.
        return;
    }
    QComboBox::keyPressEvent(event);
}
