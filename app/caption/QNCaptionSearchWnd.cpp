#include "app/caption/QNCaptionSearchWnd.h"

#include "app/caption/QNCaptionComboboxSearch.h"

CQNCaptionSearchWnd::CQNCaptionSearchWnd(QWidget *parent)
    : QWidget(parent)
    , m_pCombo(new CQNCaptionComboboxSearch(this))
{
    resize(kWidth, kHeight);
    m_pCombo->setGeometry(0, 0, kWidth, kHeight);
    connect(m_pCombo, &CQNCaptionComboboxSearch::searchRequested, this,
            &CQNCaptionSearchWnd::searchRequested);
}

void CQNCaptionSearchWnd::Show()
{
    ResetPlaceholder(false);
    show();
}

void CQNCaptionSearchWnd::ResetPlaceholder(bool force)
{
    m_pCombo->ResetPlaceholder(force);
}

void CQNCaptionSearchWnd::RunSearch()
{
    m_pCombo->RunSearch();
}

QString CQNCaptionSearchWnd::GetText() const
{
    return m_pCombo->GetText();
}

void CQNCaptionSearchWnd::ClearHistory()
{
    const QString typed = m_pCombo->currentText();
    m_pCombo->clear();
    m_pCombo->setEditText(typed);
}

int CQNCaptionSearchWnd::LeastWidth() const
{
    return m_pCombo->LeastWidth();
}

void CQNCaptionSearchWnd::FitCombo(const QRect &rect)
{
    m_pCombo->setGeometry(0, 0, rect.width(), rect.height());
}
