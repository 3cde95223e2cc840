#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// How other processes find the main program: its browser main window's class
// (the name of its window-channel socket) and title.
constexpr const char *kQuarnWindowClass = "Quarn Download Manager-Quarn123";
constexpr const char *kQuarnWindowTitle = "Quarn Download Manager";

// Command codes (dwCommand) of the command record.
constexpr uint32_t COPYCMD_LINK = 0;
constexpr uint32_t COPYCMD_SHOW_OPTIONS = 1;
constexpr uint32_t COPYCMD_SHOW_HIDE_DROP_WINDOW = 2;
constexpr uint32_t COPYCMD_RELOAD_SETTINGS = 3;
constexpr uint32_t COPYCMD_NEW_DOWNLOAD = 4;
constexpr uint32_t COPYCMD_PROMPT_IE_ON = 5;
constexpr uint32_t COPYCMD_PROMPT_FIREFOX_ON = 6;
constexpr uint32_t COPYCMD_PROMPT_IE_OFF = 7;
constexpr uint32_t COPYCMD_PROMPT_FIREFOX_OFF = 8;
constexpr uint32_t COPYCMD_CAPTURE_IE_ON = 9;
constexpr uint32_t COPYCMD_CAPTURE_FIREFOX_ON = 10;
constexpr uint32_t COPYCMD_CAPTURE_IE_OFF = 11;
constexpr uint32_t COPYCMD_CAPTURE_FIREFOX_OFF = 12;
constexpr uint32_t COPYCMD_VIDEO_DOWNLOAD = 13;

// Kinds (dwKind) of COPYCMD_LINK, and of the title of COPYCMD_VIDEO_DOWNLOAD.
constexpr uint32_t LINKTYPE_LEECH0 = 0;
constexpr uint32_t LINKTYPE_LEECH1 = 1;
constexpr uint32_t LINKTYPE_LEECH3 = 3;
constexpr uint32_t LINKTYPE_DIRECT = 6;
constexpr uint32_t LINKTYPE_UTF8_PAIR = 8;
constexpr uint32_t TITLEKIND_ANSI = 100;
constexpr uint32_t TITLEKIND_UTF8 = 101;

// The command record that other processes send the main program in WM_COPYDATA:
// 20,488 bytes, little-endian: dwCommand u32 @0, dwKind u32 @4, szText1 @8 and
// szText2 @10,248, each 10,240 bytes of zero-terminated 8-bit text (UTF-8 here,
// for every kind). Senders, receivers and the program's own command line share
// this one codec, so every end reads and writes the same bytes.
struct COPYDATA_COMMAND
{
    static constexpr size_t kSize = 20488;
    static constexpr size_t kTextSize = 10240;
    static constexpr size_t kText1Offset = 8;
    static constexpr size_t kText2Offset = kText1Offset + kTextSize;
    // A text keeps room for its terminating zero.
    static constexpr size_t kMaxTextBytes = kTextSize - 1;
    // The receiver's answer to a record: taken (queued), or refused as it
    // arrived (a hand-over whose address no download can be made of).
    static constexpr uint64_t kAnswerTaken = 0;
    static constexpr uint64_t kAnswerRefused = 1;

    uint32_t dwCommand = 0;
    uint32_t dwKind = 0;
    char szText1[kTextSize] = {};
    char szText2[kTextSize] = {};

    // A zeroed record with the texts cut to at most 10,239 bytes; a cut never
    // splits a UTF-8 sequence.
    static COPYDATA_COMMAND Make(uint32_t command, uint32_t kind, const QByteArray &text1,
                                 const QByteArray &text2);

    // The record's 20,488 bytes.
    QByteArray Encode() const;

    // The receiver's reading of a block of any size: at most 20,488 bytes are
    // taken, a shorter block is filled up with zero bytes, nothing past size is read.
    static COPYDATA_COMMAND Decode(const char *data, size_t size);
    static COPYDATA_COMMAND Decode(const QByteArray &block)
    {
        return Decode(block.constData(), size_t(block.size()));
    }

    // A text up to its first zero byte, never past its 10,240 bytes, so a
    // sender that leaves the terminator out cannot make the reader run on.
    QByteArray Text1() const { return FieldText(szText1); }
    QByteArray Text2() const { return FieldText(szText2); }

    static QByteArray CutText(const QByteArray &text, size_t maxBytes = kMaxTextBytes);
    // Whether a text's UTF-8 fits a record text uncut. An address that does not
    // is refused by every sender: a cut address names another file.
    static bool Fits(const QString &text);

private:
    static QByteArray FieldText(const char (&field)[kTextSize]);
};
