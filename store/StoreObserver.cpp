/*
 * Passes the event on to HandleNotice by reference, without a copy.
 */
#include "store/StoreObserver.h"

int CStoreObserver::HandleNotification(CQNObservable *, void *event)
{
    if (event == nullptr)
        return 0;
    return HandleNotice(*static_cast<const NOTIFY_RECORD *>(event));
}
