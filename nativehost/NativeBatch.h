#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The batch of a "batchDownload" request: a JSON array of objects with the
// string members "url", "type" (the extension) and "name" (percent-encoded,
// without extension); "size" is not used and may be of any type.
class CNativeBatch
{
public:
    // The receiver reads at most this many bytes of a link text; a longer one
    // would lose its name or be split inside its address, so it is refused.
    static constexpr qsizetype kMaxRecordText = 4096;
    // A batch with more elements is refused whole: nothing of it is delivered.
    static constexpr qsizetype kMaxItems = 10000;

    // Reads the batch text: every \" becomes " (the array arrives escaped inside
    // the add-on's JSON string; no other escape is touched), then it is read in
    // one pass, in time linear in its size. False, with the reason in *why, when
    // it is not JSON or has more than kMaxItems elements. Otherwise *texts holds
    // one record text per usable element in array order: url "||" name "." type,
    // UTF-8. An element that is not an object, lacks a member or holds a
    // non-string one, or whose text is too long, is skipped and counted in
    // *skipped. A top-level object gives its member values in name order; any
    // other top-level value gives nothing.
    static bool RecordTexts(const QString &requestText, std::vector<QByteArray> *texts, int *skipped,
                            QString *why);
};
