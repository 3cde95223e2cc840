#pragma once

#include "core/WindowRegistry.h"
#include "core/leech/LinkGrabber.h"

#include <QWidget>
#include <memory>

class CSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The site-leech dialog's links page: the page address, the grab of its links
// (CLinkGrabber), the file-type filter and the checked list of what the
// filter shows. Every start of a grab aborts the one running; closing the
// page aborts them all and waits a bounded time for them to end.
class CTabLeechSettings : public QWidget
{
    Q_OBJECT

public:
    explicit CTabLeechSettings(const CSettings &settings, QWidget *parent = nullptr);
    ~CTabLeechSettings() override;

    QString Caption() const;
    QString PageURL() const;
    void SetPageURL(const QString &url);
    // 0 all links, 1-5 a group of file types (CLinkRules).
    int FilterIndex() const;
    void SetFilterIndex(int filter);

    // Starts a grab of the page in the address box (an address without a
    // scheme is taken as http). An empty box starts nothing.
    void StartGrab();
    // Closing: aborts every grab, then waits for them up to `tries` times
    // `waitMs`; true when they all ended.
    bool CloseGrabs(int tries, uint32_t waitMs);

    // The rows the filter shows, in order.
    int RowCount() const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    QString RowURL(int row) const;
    QString RowName(int row) const;

    CLinkGrabber &Grabber() { return *m_grabber; }
    QLineEdit *URLEdit() const { return m_url; }
    QComboBox *FilterBox() const { return m_filter; }
    QPushButton *GetLinksButton() const { return m_getLinks; }
    QTreeWidget *List() const { return m_list; }
    QLabel *StatusLabel() const { return m_status; }

signals:
    // The dialog's OK: enabled while no grab runs and the list has rows.
    void OkEnabled(bool enabled);
    // After each filtering, for the options page's category.
    void FilterApplied(int filter);

protected:
    bool event(QEvent *event) override;

private:
    void OnGrabberStatus();
    void OnGrabberDone();
    // Refills the list from the found links through the filter.
    void ApplyFilter();

    const CSettings &m_settings;
    QLineEdit *m_url;
    QLabel *m_status;
    QCheckBox *m_images;
    QPushButton *m_getLinks;
    QComboBox *m_filter;
    QTreeWidget *m_list;
    CWindowId m_windowId;
    std::unique_ptr<CLinkGrabber> m_grabber;
    bool m_closing = false;
};
