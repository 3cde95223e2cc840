#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// The switch parser of the main program's and the launcher's command lines. A
// switch starts at a "-" or "/"; its key runs to a blank or ":"; a value follows
// the ":" (quoted values keep their blanks). The first value of a key wins.
class CCmdLineParser
{
public:
    explicit CCmdLineParser(const QString *text = nullptr, bool caseSensitive = true);
    virtual ~CCmdLineParser() = default;

    // Parses one whole line by the switch rules; an unquoted value ends at a blank.
    void ParseText(const QString &text);

    // Parses program arguments one element at a time, each element one switch
    // whose value is the rest of the element: a blank inside an address never
    // starts another switch. Nothing is ever joined into one line.
    void ParseArguments(const QStringList &arguments);

    bool HasSwitch(const QString &key) const;
    // The value, an empty text for a switch without one, nothing when absent.
    std::optional<QString> GetSwitchValue(const QString &key) const;

    QString m_strCmdLine;
    std::map<QString, QString> m_switches; // QString orders by UTF-16 code units
    bool m_bCaseSensitive;

private:
    void ParseArgument(const QString &element);
    void Store(const QString &key, const QString &value);
    QString KeyOf(const QString &key) const;
};
