#pragma once

#include "util/CopyDataCommand.h"

#include <QString>
#include <cstdint>

struct URLCATCHER_OPTIONS;

// What a command record does when the browser side is shown, decided without
// windows so the table is tested as a table. Texts are UTF-8, each read only
// up to its field's end.
enum class BROWSER_RECORD_ACTION {
    None,             // commands 4, 13 and 14 on; command 0 with any kind but 6 and 8
    AddDownload,      // command 0 with kind 6 or 8 (see AddOf)
    ShowOptions,      // command 1: the window's command 32826
    ToggleDropWindow, // command 2: the window's command 32842
    ReloadSettings,   // command 3
    SetCatcherValue,  // commands 5 to 12 (see ApplyCatcher)
};

// The download a record asks for: address, file name (empty: derived) and cookie.
struct BROWSER_ADD_REQUEST
{
    QString strURL;
    QString strFileName;
    QString strCookie;
};

class CBrowserRecords
{
public:
    static BROWSER_RECORD_ACTION Classify(const COPYDATA_COMMAND &record);
    // Kind 6: text 1 is the address, text 2 the cookie. Kind 8: the first
    // 4,096 bytes of text 1 are "URL|name", split at the last bar, and the
    // address loses the character before that bar; without a bar the whole
    // text 1 is the address and the name is derived.
    static BROWSER_ADD_REQUEST AddOf(const COPYDATA_COMMAND &record);
    // Sets the URL-catcher flag of commands 5 to 12; false for any other.
    static bool ApplyCatcher(uint32_t command, URLCATCHER_OPTIONS &catcher);
};
