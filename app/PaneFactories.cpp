/*
 * Fills a table of functions that build the pane widgets on demand; no pane exists until its entry
 * is called. The lambdas capture nothing, so the table can outlive this call.
 */
#include "app/PaneFactories.h"

#include "app/BandwidthView.h"
#include "app/DownloadView.h"
#include "app/MyPreviewView.h"
#include "app/PropertiesDialog.h"
#include "app/QNDownloadView.h"

PANE_FACTORIES DefaultPaneFactories()
{
    PANE_FACTORIES factories;
    // The view goes unused here, but the parameter stays so that the signature matches the panes
    // that need it.
    factories.bandwidth = [](CQNDownloadDoc &doc, CQNDownloadView &, QWidget *parent) -> QWidget * {
        return new CBandwidthView(doc, parent);
    };
    factories.properties = [](CQNDownloadDoc &doc, CQNDownloadView &view, QWidget *parent) -> QWidget * {
        return new CPropertiesDialog(doc, &view, parent);
    };
    factories.preview = [](CQNDownloadDoc &doc, CQNDownloadView &view, QWidget *parent) -> QWidget * {
        return new CMyPreviewView(doc, &view, parent);
    };
    factories.categories = [](CQNDownloadDoc &doc, CQNDownloadView &, QWidget *parent) -> QWidget * {
        return new CDownloadView(doc, parent);
    };
    return factories;
}
