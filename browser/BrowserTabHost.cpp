#include "browser/BrowserTabHost.h"

#include <QTabBar>
#include <QStyle>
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
        if (count() == 0)
            size.setHeight(std::max(size.height(), fontMetrics().height() + 2 * style()->pixelMetric(QStyle::PM_TabBarTabVSpace)));
        return size;
    }
};

} // namespace

CBrowserTabHost::CBrowserTabHost(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("BrowserTabHost"));
    setTabBar(new CBrowserTabBar(this));
    setDocumentMode(true);
    setTabsClosable(true);
    setMovable(true);
    setIconSize(QSize(kIconSize, kIconSize));
    tabBar()->setExpanding(false);
    tabBar()->setElideMode(Qt::ElideRight);

    m_pNewTab = new QToolButton(this);
    m_pNewTab->setObjectName(QStringLiteral("NewTabButton"));
    m_pNewTab->setAutoRaise(true);
    m_pNewTab->setIcon(QIcon::fromTheme(QStringLiteral("tab-new-symbolic")));
    if (m_pNewTab->icon().isNull())
        m_pNewTab->setText(QStringLiteral("+"));
    setCornerWidget(m_pNewTab, Qt::TopRightCorner);
    connect(m_pNewTab, &QToolButton::clicked, this, &CBrowserTabHost::newTabRequested);
    connect(this, &QTabWidget::tabCloseRequested, this, &CBrowserTabHost::CloseTab);
}

int CBrowserTabHost::AddTab(QWidget *page, const QString &title, const QIcon &icon)
{
    if (!page)
        return -1;
    const int index = addTab(page, icon.isNull() ? m_defaultIcon : icon, title);
    setCurrentIndex(index);
    return index;
}

void CBrowserTabHost::CloseTab(int index)
{
    QWidget *page = widget(index);
    if (!page)
        return;
    removeTab(index);
    delete page;
}
