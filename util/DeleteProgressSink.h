#pragma once

#include <QtGlobal>

// What the deletion of a downloaded file tells the download window while it
// shreds: the window shows a progress dialog for that long. The windows post
// their messages from here, on the deleting thread (the list view's worker or
// the UI thread): an implementation posts and never waits.
class IDeleteProgressSink
{
public:
    virtual ~IDeleteProgressSink() = default;
    virtual void ShowProgressDialog(quint64 fileSize) = 0;
    virtual void CloseProgressDialog() = 0;
};
