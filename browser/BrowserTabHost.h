#pragma once

#include <QIcon>
#include <QTabWidget>

class QToolButton;

// The tab client of the browser main window: one tab per browser page. The
// host only holds the pages; what a page shows, and when a new one is made,
// belongs to the browser's documents and views. How a page comes in:
//
//   CBrowserTabHost *tabs = frame->TabHost();
//   connect(tabs, &CBrowserTabHost::newTabRequested, ...);   // the "+" button, command 3003
//   int index = tabs->AddTab(view, title, icon);             // the host owns view from now on
//   tabs->setTabText(index, title); tabs->setTabIcon(...);   // QTabWidget as usual
//
// A tab's close button removes the tab and deletes its page (CloseTab), so a
// page cleans up in its destructor. With no tab the host shows an empty area.
class CBrowserTabHost : public QTabWidget
{
    Q_OBJECT
public:
    static constexpr int ID_NEW_TAB = 3003;
    static constexpr int kIconSize = 16;

    explicit CBrowserTabHost(QWidget *parent = nullptr);

    // Adds a page as the last tab and makes it current; the host takes it.
    // An empty icon gets the default tab picture. Returns the tab's index.
    int AddTab(QWidget *page, const QString &title, const QIcon &icon = QIcon());
    // Removes a tab and deletes its page; an index out of range does nothing.
    void CloseTab(int index);
    // The picture a tab shows until its page has one (bitmap 517).
    QIcon DefaultIcon() const { return m_defaultIcon; }
    void SetDefaultIcon(const QIcon &icon) { m_defaultIcon = icon; }
    QToolButton *NewTabButton() const { return m_newTab; }

signals:
    void newTabRequested();

private:
    QIcon m_defaultIcon;
    QToolButton *m_newTab = nullptr;
};
