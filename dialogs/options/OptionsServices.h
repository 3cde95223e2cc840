#pragma once

#include "store/Category.h"

#include <QString>
#include <cstdint>

class CSettings;

// What the options dialog's Apply changes besides the page values: the
// settings object and the running services that follow it. The program's
// implementation goes through the download document's commands
// (CDocumentOptionsServices); tests give fakes that record each step.
class IOptionsServices
{
public:
    virtual ~IOptionsServices() = default;

    virtual CSettings &Settings() = 0;
    // True when the path names a program the user may run (a regular file
    // with execute permission).
    virtual bool IsRunnableProgram(const QString &path) const = 0;
    // Creates the folder and its parents; false when it cannot be made.
    virtual bool MakeFolder(const QString &path) = 0;
    // Launch at log-in on or off; false when the entry could not be changed.
    virtual bool SetLaunchAtLogin(bool on) = 0;
    virtual void RearmScheduler() = 0;
    virtual void SetMaxDownloads(uint32_t maximum) = 0;
    virtual void MoveCategoryFolders(const QString &oldBase, const QString &newBase) = 0;
    // False when the category was not written.
    virtual bool UpdateCategory(const CATEGORY &category) = 0;
    virtual void SaveSettings() = 0;
    // The main window's toolbar look and graph colours.
    virtual void ApplyDisplayOptions() = 0;
};
