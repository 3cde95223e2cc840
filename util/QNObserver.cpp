/*
 * Default handler that ignores the event; CQNObservable::NotifyAll discards the returned 1.
 */
#include "util/QNObserver.h"

int CQNObserver::HandleNotification(CQNObservable *, void *)
{
    return 1;
}
