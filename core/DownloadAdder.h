#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class CQNDownloadDoc;
class IAddDownloadHost;

// Every way of adding a download on the download side ends here: a command
// record, a dropped text, the new-download command with the clipboard's URL,
// the paste of several URLs, a ".lst" file. The routine fixes the folder and a
// safe file name, builds the stored record, adds it to the store through the
// document and queues it when it is to start now. Runs on the UI thread.
class CDownloadAdder
{
public:
    // AddDownload results.
    enum : int { ADD_NOTHING = -1, ADD_OK = 0, ADD_EXISTS = 1, ADD_FAILED = 2 };

    CDownloadAdder(CQNDownloadDoc &doc, IAddDownloadHost &host);

    // Adds one URL: silent (non-zero) with the start setting (1 start now,
    // 2 add only, 3 schedule), else through the new-download dialog. The name
    // may be empty (derived from the URL). ADD_NOTHING when the dialog was
    // cancelled or the URL was empty or no download address (both reported),
    // else the store's result; pURLID gets the new or the listed download.
    int AddDownload(const QString &url, const QString &fileName, uint32_t silent, const QString &cookie,
                    uint32_t startSetting, uint32_t *pURLID = nullptr);
    // Whether a page's link was taken by an AddDownload result: added or
    // already listed. A cancel or a store refusal leaves the link to the page.
    static bool Taken(int result) { return result == ADD_OK || result == ADD_EXISTS; }
    // As the settings say: silent with "OnStartDL", started with "StartSetting".
    int AddWithSettings(const QString &url, const QString &fileName, const QString &cookie);

    // The new-download command: the clipboard's text is the URL when it holds
    // an http, https or ftp address; the dialog is always shown.
    void NewDownloadFromText(const QString &clipboardText);
    // A pasted or dropped text: one URL is added as the settings say, several
    // go through the multi-URL choice.
    void AddPastedText(const QString &text);
    // The URLs of a ".lst" file, through the multi-URL choice.
    void AddURLList(const QStringList &lines);

    // The pieces of a pasted text: separators (CR, LF, tab, blank) become "|";
    // a URL starts with "http://", "https://", "ftp://" or "mms://" at the
    // start or right after a separator. Fewer than two starts give the whole
    // text with its separators as blanks; more give each URL with the
    // separators removed (a word after a URL stays glued to its end).
    static QStringList SplitPastedURLs(const QString &text);
    // Where addresses begin in a lower-cased text of '|'-joined pieces: at an
    // address start ("http://", "https://", "ftp://", "mms://") at the text's
    // start or after a '|'; at most limit of them.
    static std::vector<qsizetype> FindURLStarts(const QString &lower, size_t limit = SIZE_MAX);
    // The status a new download gets from a start setting: 1 queued,
    // 3 scheduled, anything else not started.
    static int32_t StatusForStartSetting(uint32_t startSetting);

private:
    void AddChosen(QStringList urls);

    CQNDownloadDoc &m_doc;
    IAddDownloadHost &m_host;
};
