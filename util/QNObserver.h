#pragma once

class CQNObservable;

// Base of everything that listens to an observable. HandleNotification runs
// synchronously on the thread that raised the change: it must be short, copy
// what it needs and post; it must never wait for the user-interface thread.
// The event record belongs to the subject.
class CQNObserver
{
public:
    CQNObserver() = default;
    virtual ~CQNObserver() = default;

    virtual int HandleNotification(CQNObservable *subject, void *event);
};
