/*
 * Turns a loaded DOWNLOAD_ITEM into one line of text, so that two loads can be compared as
 * strings. Numbers become decimal text, strings go in as they are and the block table becomes hex
 * digits.
 */
#pragma once

#include "store/DownloadItem.h"

#include <QString>
#include <QStringList>

namespace quarn::test {

// Every stored field of a loaded download on one line, for comparing a load
// with one recorded earlier (tests/store/data/legacy-store/expected.txt).
inline QString ItemText(const DOWNLOAD_ITEM &item)
{
    // GetSize is taken as the length in bytes. The constructor copies them, zero bytes included,
    // which a plain C string would cut short.
    const QByteArray blocks(reinterpret_cast<const char *>(item.BlockInfo.GetData()),
                            static_cast<qsizetype>(item.BlockInfo.GetSize()));
    const auto n = [](auto value) { return QString::number(value); };
    // The order is part of the recorded format: moving, adding or dropping a field changes every
    // line that is compared with an earlier recording.
    const QStringList fields = {n(item.URLID),
                                n(item.CatID),
                                item.URLorg,
                                item.URL,
                                n(item.Status),
                                n(item.Priority),
                                item.FileName,
                                item.TempFileName,
                                n(item.Size),
                                item.Comment,
                                n(item.SplitDownloadNum),
                                item.UserName,
                                item.Passwd,
                                item.Cookie,
                                n(item.CreatDate),
                                n(item.StartDate),
                                n(item.CompleteDate),
                                QString::fromLatin1(blocks.toHex()),
                                n(item.TotalBytesReceived),
                                n(item.Elapsed),
                                n(item.CanbeResumed),
                                n(item.IsStreaming),
                                n(item.ServerSupportResume),
                                n(item.ExpectedRecordingMinutes),
                                n(item.LiveStopOnConnectLost)};
    // Empty fields keep their place: with no user name, password and cookie, four bars stand
    // between SplitDownloadNum and CreatDate.
    return fields.join(QLatin1Char('|'));
}

// A zone with daylight saving that needs no zone files.
constexpr const char *kLegacyStoreZone = "CET-1CEST,M3.5.0,M10.5.0/3";

} // namespace quarn::test
