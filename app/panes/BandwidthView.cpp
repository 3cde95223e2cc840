/*
 * Adds up the speeds behind progress notices and turns the sum into one chart point per Tick.
 * HandleNotice and Tick meet only in the atomic sum, so the notifying thread touches no widget.
 * The constructor attaches to the store last, once the chart is ready for use.
 */
#include "app/panes/BandwidthView.h"

#include "app/panes/OScopeCtrl.h"
#include "core/QNDownloadDoc.h"
#include "dialogs/common/SkinColors.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QEvent>
#include <QVBoxLayout>

CBandwidthView::CBandwidthView(CQNDownloadDoc &doc, QWidget *parent)
    : QWidget(parent)
    , m_doc(doc)
{
    m_chart = new COScopeCtrl(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart);
    setFocusProxy(m_chart);
    m_chart->SetRange(0, 1, 1);
    LoadAxisTexts();
    ApplyColours();
    m_doc.Store().Attach(this);
}

CBandwidthView::~CBandwidthView()
{
    // Returns after a running notice round, so nothing adds to a freed sum.
    m_doc.Store().Detach(this);
}

void CBandwidthView::LoadAxisTexts()
{
    m_chart->SetYUnits(CLanguageText::Load(text_ids::kTextKBS));
    m_chart->SetXUnits(CLanguageText::Load(text_ids::kTextSeconds));
}

void CBandwidthView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        LoadAxisTexts();
}

void CBandwidthView::ApplyColours()
{
    const COLOURS_OPTIONS colours = m_doc.Settings().GetColours();
    m_chart->SetBackgroundColour(ColorFromRef(colours.B1Colour));
    m_chart->SetGridColour(ColorFromRef(colours.B2Colour));
    m_chart->SetPlotColour(ColorFromRef(colours.B3Colour));
    m_chart->SetTextColour(ColorFromRef(colours.B4Colour));
}

uint32_t CBandwidthView::Tick()
{
    // The exchange reads and clears in one step, so a speed added by another thread falls into
    // this sum or the next one. A sum of 1536 is plotted as 1, while the caller gets 1536.
    const uint32_t sum = m_speedSum.exchange(0);
    m_chart->AppendPoint(static_cast<double>(sum >> 10));
    return sum;
}

int CBandwidthView::HandleNotice(const NOTIFY_RECORD &notice)
{
    if (notice.nKind != NOTIFY_PROGRESS)
        return 0;
    // An item the store no longer finds adds nothing, but the notice still returns 1.
    DOWNLOAD_ITEM item;
    if (m_doc.Store().GetItem(notice.nURLID, item))
        m_speedSum.fetch_add(item.Speed);
    return 1;
}
