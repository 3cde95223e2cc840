/*
 * Holds the browser's pages as closable, movable tabs with a new-tab button in the corner. The
 * button only raises newTabRequested; whoever listens makes the page and hands it to AddTab. A
 * tab's close button leads through tabCloseRequested to CloseTab, which ends the page's life.
 */
#include "browser/BrowserTabHost.h"

#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace {

// A tab strip that keeps a tab's height while it holds no tab, so the
// new-tab button beside it stays within reach.
class CBrowserTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;
    QSize sizeHint() const override { return KeepHeight(QTabBar::sizeHint()); }
    QSize minimumSizeHint() const override { return KeepHeight(QTabBar::minimumSizeHint()); }

private:
    QSize KeepHeight(QSize size) const
    {
        // With a font height of 16 and a vertical tab space of 4, an empty strip is at least 16 +
        // 2 * 4 = 24 pixels high.
        if (count() == 0)
            size.setHeight(
                std::max(size.height(),
                         fontMetrics().height() + 2 * style()->pixelMetric(QStyle::PM_TabBarTabVSpace)));
        return size;
    }
};

} // namespace

CBrowserTabHost::CBrowserTabHost(QWidget *parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("BrowserTabHost"));
    // Qt wants the bar replaced before a tab is added, and the tabBar() settings below must reach
    // this bar, not the default one.
    setTabBar(new CBrowserTabBar(this));
    setDocumentMode(true);
    setTabsClosable(true);
    setMovable(true);
    setIconSize(QSize(kIconSize, kIconSize));
    tabBar()->setExpanding(false);
    tabBar()->setElideMode(Qt::ElideRight);

    m_newTab = new QToolButton(this);
    m_newTab->setObjectName(QStringLiteral("NewTabButton"));
    m_newTab->setAutoRaise(true);
    m_newTab->setIcon(QIcon::fromTheme(QStringLiteral("tab-new-symbolic")));
    if (m_newTab->icon().isNull())
        m_newTab->setText(QStringLiteral("+"));
    setCornerWidget(m_newTab, Qt::TopRightCorner);
    connect(m_newTab, &QToolButton::clicked, this, &CBrowserTabHost::newTabRequested);
    connect(this, &QTabWidget::tabCloseRequested, this, &CBrowserTabHost::CloseTab);
}

int CBrowserTabHost::AddTab(QWidget *page, const QString &title, const QIcon &icon)
{
    if (!page)
        return -1;
    const int index = addTab(page, icon.isNull() ? m_defaultIcon : icon, title);
    // addTab alone leaves the current tab as it is once there is one.
    setCurrentIndex(index);
    return index;
}

void CBrowserTabHost::CloseTab(int index)
{
    QWidget *page = widget(index);
    if (!page)
        return;
    // removeTab only takes the page out of the widget and does not delete it, so the pointer is
    // fetched first and deleted afterwards.
    removeTab(index);
    delete page;
}
