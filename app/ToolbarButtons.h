#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

// The download window's toolbar as the user arranged it: command ids in
// order, 0 for a separator, kept as u32 little-endian values in the profile.
class CToolbarButtons
{
public:
    static constexpr int kMaxButtons = 200;

    static QByteArray Encode(const QList<int> &buttons);
    // False (and `out` untouched) for a damaged record: a length that is no
    // multiple of 4, more than kMaxButtons entries, or none at all. Commands
    // that are not in `known` are dropped (a language file without them).
    static bool Decode(const QByteArray &bytes, const QSet<int> &known, QList<int> &out);
};
