/*
 * Keeps a tab's address and title, with small rules for what may replace them.
 */
#include "browser/QNBrowserDoc.h"

#include "util/LanguageText.h"

void CQNBrowserDoc::OnNewDocument()
{
    m_strTitle = CLanguageText::Load(IDS_CONNECTING);
}

QString CQNBrowserDoc::StripTitle(const QString &title)
{
    return title.startsWith(QLatin1Char('?')) ? title.mid(1) : title;
}

void CQNBrowserDoc::SetPageTitle(const QString &title)
{
    m_strTitle = StripTitle(title);
}

bool CQNBrowserDoc::UpdateURL(const QString &url)
{
    // False tells the caller that nothing changed; an empty address never overwrites the stored
    // one.
    if (url.isEmpty() || url == m_strURL)
        return false;
    m_strURL = url;
    return true;
}
