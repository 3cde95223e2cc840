/*
 * Converts a toolbar's command list to a flat byte record and back; the record holds nothing but
 * the ids, so its length divided by 4 is the number of entries.
 */
#include "app/ToolbarButtons.h"

#include <QtEndian>

QByteArray CToolbarButtons::Encode(const QList<int> &buttons)
{
    QByteArray bytes;
    for (int command : buttons) {
        char value[4];
        qToLittleEndian(quint32(command), value);
        bytes.append(value, 4);
    }
    return bytes;
}

bool CToolbarButtons::Decode(const QByteArray &bytes, const QSet<int> &known, QList<int> &out)
{
    if (bytes.isEmpty() || bytes.size() % 4 != 0 || bytes.size() / 4 > kMaxButtons)
        return false;
    QList<int> buttons;
    for (qsizetype at = 0; at < bytes.size(); at += 4) {
        const quint32 command = qFromLittleEndian<quint32>(bytes.constData() + at);
        // Comparing before the cast keeps a value such as 0x80000001 from being looked up as a
        // negative int; a separator needs no entry in the set.
        if (command == 0 || (command <= 0xFFFF && known.contains(int(command))))
            buttons << int(command);
    }
    // A record whose commands are all unknown still succeeds, with an empty list.
    out = buttons;
    return true;
}
