#pragma once

#include <QString>

// Languages of the confirmation dialog (Windows language ids pick them).
enum class CONFIRM_LANGUAGE { English, German, French };

// What the confirmation dialog shows.
struct CONFIRM_REQUEST
{
    CONFIRM_LANGUAGE language = CONFIRM_LANGUAGE::English;
    QString fullURL;
    QString host;
    QString fileName;
    int browserKind = 0;
    bool hideChoices = false;
};

// How the user answered it.
struct CONFIRM_ANSWER
{
    bool ok = false;        // ended with OK (Cancel reads nothing)
    bool useManager = true; // the download manager choice was selected at OK
    bool dontAsk = false;   // the don't-ask box was ticked at OK
};

// The launcher's modal dialogs, behind an interface so the launcher's rules run
// without a display; the real ones make the widget application on first use.
class ILauncherDialogs
{
public:
    virtual ~ILauncherDialogs() = default;
    virtual CONFIRM_ANSWER AskConfirm(const CONFIRM_REQUEST &request) = 0;
    virtual void ShowInformation() = 0;
};
