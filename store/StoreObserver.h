#pragma once

#include "store/NotifyRecord.h"
#include "util/QNObserver.h"

// Base of the observers of the download store (and of any other subject whose
// events are NOTIFY_RECORDs, as the download list's selection notice): the
// notice arrives typed instead of as the observable's untyped event. The rules
// of CQNObserver hold: it runs on the thread that changed the store, copies
// what it needs and posts, and never calls back into the download service.
class CStoreObserver : public CQNObserver
{
public:
    virtual int HandleNotice(const NOTIFY_RECORD &notice) = 0;

private:
    // A subject without an event (null) tells nothing: 0.
    int HandleNotification(CQNObservable *subject, void *event) final;
};
