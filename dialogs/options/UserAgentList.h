#pragma once

#include <QString>

// The connection page's user-agent list: thirteen entries (none, the
// program's own text, custom, ten fixed browser texts), kept as they stand.
class CUserAgentList
{
public:
    static constexpr int kCount = 13;
    static constexpr int kNone = 0;
    static constexpr int kProduct = 1;
    static constexpr int kCustom = 2;

    // The label text id of an entry.
    static unsigned int LabelId(int index);
    // The text an entry puts into the edit box (empty for none and custom).
    static QString TextOf(int index);
    // The program's own text, the default of UserAgentString, and its short form.
    static QString ProductText();
    static QString ShortProductText();

    // The text the page starts with: the three older texts of the program
    // (versions 2.0 to 4.0, any case) become the short form.
    static QString InitialText(const QString &stored);
    // The entry that matches a text (case ignored); custom for any other
    // non-empty text, none for an empty one.
    static int IndexOf(const QString &text);
};
