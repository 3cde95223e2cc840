#pragma once

#include <QString>

// The menu commands that open one of the product's web pages in the desktop's
// browser: the address is a text of the language file. Only http and https
// addresses are opened, so a language file cannot make the command start a
// local program or open a file.
class CWebPageCommands
{
public:
    // The language string holding the page address of a command; 0 when the
    // command opens no web page.
    static unsigned StringIdFor(int commandId);
    static bool IsOpenableAddress(const QString &address);
    // Loads the command's address and opens it; false when the command has no
    // page, the text is empty or not an http(s) address, or the desktop refused.
    static bool Open(int commandId);
};
