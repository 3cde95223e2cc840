#pragma once

#include <QString>

// What one browser tab shows: its address and its title (the tab's text).
// The view keeps both current while the page navigates.
class CQNBrowserDoc
{
public:
    // Language text of a tab that waits for its first page.
    static constexpr unsigned int IDS_CONNECTING = 212;

    void SetURL(const QString &url) { m_strURL = url; }
    QString GetURL() const { return m_strURL; }
    void SetTitle(const QString &title) { m_strTitle = title; }
    QString GetTitle() const { return m_strTitle; }

    // A tab opened as a new document reads "Connecting..." until a title comes.
    void OnNewDocument();
    // A page title: one leading '?' is dropped.
    void SetPageTitle(const QString &title);
    // Stores the page's current address when it is not empty and differs;
    // true when it changed.
    bool UpdateURL(const QString &url);

    static QString StripTitle(const QString &title);

private:
    QString m_strURL;
    QString m_strTitle;
};
