#pragma once

#include "util/CommandIds.h"
#include "util/CopyDataCommand.h"

#include <QString>
#include <vector>

class CDownloadAdder;
class CQuarnCommandLine;
class CSettings;
class IAddDownloadHost;
class CRecordAnswer;

// Carries out the command records of other processes and of the program's own
// command line on the download side: adds downloads, opens dialogs, flips the
// URL-catcher values, reloads the settings. One record per call, on the UI
// thread; a record whose modal dialog is open lets later records wait in the
// receiver's queue, which a nested event loop runs one by one.
class CCommandRecordProcessor
{
public:
    // The commands the download window posts to itself.
    static constexpr uint32_t ID_TOOLS_OPTIONS = command_ids::kOptions;
    static constexpr uint32_t ID_SHOW_HIDE_DROP_WINDOW = command_ids::kDropWindow;
    static constexpr uint32_t ID_FILE_NEW = command_ids::kFileNew;
    // A UTF-8 text of these kinds is read only to this many bytes.
    static constexpr int kUtf8ReadBytes = 4096;

    CCommandRecordProcessor(CSettings &settings, CDownloadAdder &adder, IAddDownloadHost &host);

    // Carries out one record; records outside the command tables are dropped.
    // answer: the sender's, when one waits for the outcome of an added download.
    void Execute(const COPYDATA_COMMAND &record, CRecordAnswer *answer = nullptr);

    // The URL and file name of a "URL||name" text: split at the last "|", the
    // URL loses the character before it. Without a bar (false) the name is
    // empty and the URL is the whole text.
    static bool SplitUtf8Pair(const QString &text, QString &url, QString &name);
    // The first 4,096 bytes of a text field as UTF-8; a character cut at the
    // end is dropped.
    static QString Utf8Prefix(const QByteArray &field);
    // The address and name of a record that hands over a download (a link of
    // kind 6 or 8, a new download with an address, a video); false for any
    // other record.
    static bool DownloadAddress(const COPYDATA_COMMAND &record, QString &url, QString &name);
    // A hand-over whose address no download can be made of (empty, not an
    // http, https or ftp address, or one without a host): refused as it arrives, so its sender hears
    // of it and no message box waits in the queue.
    static bool IsRefusedHandOver(const COPYDATA_COMMAND &record);
    // True when a download address names a host ("http://" and "http://:80/" do not).
    static bool HasHost(const QString &address);
    // The records the program's own command line asks for (at most one).
    static std::vector<COPYDATA_COMMAND> CommandLineRecords(const CQuarnCommandLine &line);

private:
    void ExecuteLink(const COPYDATA_COMMAND &record, CRecordAnswer &answer);
    void ExecuteVideo(const COPYDATA_COMMAND &record, CRecordAnswer &answer);
    // Adds with the download settings and answers the sender (see CRecordAnswer).
    void AddAndAnswer(CRecordAnswer &answer, const QString &url, const QString &name, const QString &cookie);
    void SetCatcherValue(uint32_t command);

    CSettings &m_settings;
    CDownloadAdder &m_adder;
    IAddDownloadHost &m_host;
};
