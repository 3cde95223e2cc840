/*
 * Hands out four makers that capture nothing, so the returned struct can be copied and kept
 * freely. Each creates its pane with the given parent; the properties and preview panes also take
 * the list view, as the source of their selection notices.
 */
#include "app/panes/PaneFactories.h"

#include "app/list/QNDownloadView.h"
#include "app/panes/BandwidthView.h"
#include "app/panes/DownloadView.h"
#include "app/panes/MyPreviewView.h"
#include "app/panes/PropertiesDialog.h"

PANE_FACTORIES DefaultPaneFactories()
{
    PANE_FACTORIES factories;
    factories.bandwidth = [](CQNDownloadDoc &doc, CQNDownloadView &, QWidget *parent) -> QWidget * {
        return new CBandwidthView(doc, parent);
    };
    factories.properties = [](CQNDownloadDoc &doc, CQNDownloadView &view, QWidget *parent) -> QWidget * {
        return new CPropertiesDialog(doc, &view, parent);
    };
    // The view is passed on as a CQNObservable pointer.
    factories.preview = [](CQNDownloadDoc &doc, CQNDownloadView &view, QWidget *parent) -> QWidget * {
        return new CMyPreviewView(doc, &view, parent);
    };
    factories.categories = [](CQNDownloadDoc &doc, CQNDownloadView &, QWidget *parent) -> QWidget * {
        return new CDownloadView(doc, parent);
    };
    return factories;
}
