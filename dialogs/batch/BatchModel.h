#pragma once

#include <QString>
#include <cstdint>
#include <unordered_set>
#include <vector>

// One run of consecutive '#' in a template: the first and last character index.
struct HASH_RUN
{
    int32_t first = 0;
    int32_t last = 0;
};

// Letter counters: base 26 read from the end, "a" = 0, "ba" = 26. False at the
// first character that is not 'a'..'z' (the value keeps what was read behind it).
bool LettersToNumber(const QString &text, int32_t &value);
void NumberToLetters(int32_t value, QString &text);

// The rows of a batch download, computed on demand: a URL template whose runs of
// '#' take a counter over a range (numbers or letters), and a rename template
// with a counter of its own. Nothing is stored per row but the rows the user
// unchecked, so a range of millions costs no more than one of three.
class CBatchModel
{
public:
    static constexpr int kMaxRuns = 512;

    enum COUNTING { COUNT_NUMBERS, COUNT_LETTERS };

    struct RANGE
    {
        COUNTING mode = COUNT_NUMBERS;
        QString start = QStringLiteral("1");
        QString end = QStringLiteral("1");
    };

    // The runs of a template, at most limit of them (text after the last one
    // counted stays literal, '#' included); the count.
    static int FindHashRuns(const QString &text, std::vector<HASH_RUN> &runs, int limit = kMaxRuns);
    // A range text as a counter value: letters with LettersToNumber, numbers
    // read like atoi (blanks, one sign, digits up to the first other character).
    static int32_t ReadCounter(const QString &text, COUNTING mode);
    // The field of one run: numbers padded with '0' in front of the sign
    // (URL) or after it (rename); letters padded with 'a'. Never cut.
    static QString UrlField(int32_t value, int width, COUNTING mode);
    static QString RenameField(int32_t value, int width, COUNTING mode);

    // True when "https://", "http://" or "ftp://" stands anywhere in the text.
    static bool HasDownloadScheme(const QString &text);

    // A new URL template or range. A template that differs in more than letter
    // case replaces the last one; when it holds a '/', the text after the last
    // '/' becomes the rename template (returned through renameTemplateChanged).
    // Every row is checked again afterwards.
    void FillURLList(const QString &urlTemplate, const RANGE &range, bool *renameTemplateChanged = nullptr);
    // A new rename template or start; the end follows from the URL rows.
    void FillNewNames(const QString &renameTemplate, COUNTING mode, const QString &start);

    int RowCount() const { return m_rowCount; }
    QString Url(int row) const;
    // The text after the URL's last '/', the whole URL when it has none.
    QString UrlFileName(int row) const;
    // Column 1 of the name list: the new name, empty when there is none.
    QString NewName(int row) const;
    // The name a download of this row gets: the new name, else the URL's.
    QString TargetName(int row) const;

    bool IsChecked(int row) const { return m_unchecked.find(row) == m_unchecked.end(); }
    void SetChecked(int row, bool checked);

    const QString &RenameTemplate() const { return m_renameTemplate; }
    // URL range end minus start (negative when it is empty).
    int32_t RangeSize() const { return m_rangeSize; }
    // The rename counter's end: start + range size, in the rename mode.
    QString RenameEnd() const;

private:
    QString Expand(int32_t value) const;
    void SetRenameTemplate(const QString &text);

    QString m_lastUrlTemplate;
    std::vector<HASH_RUN> m_urlRuns;
    COUNTING m_urlMode = COUNT_NUMBERS;
    int32_t m_urlStart = 1;
    int m_rowCount = 0;
    int32_t m_rangeSize = 0;
    std::unordered_set<int> m_unchecked;

    QString m_renameTemplate;
    std::vector<HASH_RUN> m_renameRuns;
    COUNTING m_renameMode = COUNT_NUMBERS;
    int32_t m_renameStart = 1;
};
