#include "app/PaneFactories.h"

PANE_FACTORIES DefaultPaneFactories()
{
    // Each pane's widget is set here as it is built; until then the pane is empty.
    return PANE_FACTORIES{};
}
