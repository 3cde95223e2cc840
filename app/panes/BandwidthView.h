#pragma once

#include "store/StoreObserver.h"

#include <QWidget>
#include <atomic>
#include <cstdint>

class COScopeCtrl;
class CQNDownloadDoc;

// The bandwidth pane: the total download speed as a strip chart in KiB, one
// point a second. As an observer of the store it adds the speed of every
// progress notice to a sum (on the notifying thread, an atomic add); the main
// window's one-second timer reads the sum for its status bar and the drop
// window and then calls Tick, which appends the sum in whole KiB and starts a
// new one.
//
// Host (the download child frame; the document outlives the pane):
//   auto *pane = new CBandwidthView(doc, dock);   // attaches to the store
//   dock->setWidget(pane);
// and once a second (the main window's timer): sum = pane->Tick();
// after the options are applied: pane->ApplyColours().
class CBandwidthView : public QWidget, public CStoreObserver
{
    Q_OBJECT

public:
    explicit CBandwidthView(CQNDownloadDoc &doc, QWidget *parent = nullptr);
    ~CBandwidthView() override;

    // The chart's colours from the settings (B1 background, B2 grid, B3 plot,
    // B4 text).
    void ApplyColours();
    // The bytes per second summed since the last tick.
    uint32_t GetSpeedSum() const { return m_speedSum.load(); }
    // Appends (sum >> 10) to the chart and starts a new sum; returns the sum taken.
    uint32_t Tick();
    COScopeCtrl *Chart() const { return m_chart; }

    int HandleNotice(const NOTIFY_RECORD &notice) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The axis labels in the current language.
    void LoadAxisTexts();

    CQNDownloadDoc &m_doc;
    COScopeCtrl *m_chart;
    std::atomic<uint32_t> m_speedSum {0};
};
