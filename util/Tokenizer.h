#pragma once

#include <QChar>
#include <QString>

// Splits a text at one delimiter character, or at runs of characters from a set.
//  - Single-delimiter mode (empty set): every delimiter splits; adjacent
//    delimiters give empty tokens; count = 1 + delimiters.
//  - Set mode: a run of set characters is one separator; a run at the start or
//    end of the remaining text gives an empty first or last token;
//    count = 1 + runs.
// A null QString passed as the set (QString()) is "no set", which the
// constructor and SetDelimiters refuse; an empty one selects the blank.
class CTokenizer
{
public:
    CTokenizer();
    CTokenizer(const QString &text, const QString &delimiterSet);
    ~CTokenizer();
    CTokenizer(const CTokenizer &) = delete; // the cursor points into m_strText
    CTokenizer &operator=(const CTokenizer &) = delete;

    // The text to split, from its start; 1.
    int SetText(const QString &text);
    // Single-delimiter mode with `delimiter`; clears the set; 1.
    int SetDelimiter(QChar delimiter);
    // Set mode (the single delimiter goes back to a blank); 0 for a null set.
    // The cursor is not moved.
    int SetDelimiters(const QString &delimiterSet);

    // Tokens in the remaining text: 0 without cursor or with nothing left.
    int CountTokens() const;
    // The next token, moving the cursor past it (and, in set mode, past the
    // whole run of delimiters). After the last token the cursor is null and
    // every further call gives an empty token and returns 0; otherwise 1.
    int NextToken(QString &token);

private:
    bool IsDelimiter(QChar ch) const;
    const QChar *End() const { return m_strText.constData() + m_strText.size(); }

    QChar m_chDelimiter;
    QString m_strDelimiterSet;
    QString m_strText;
    const QChar *m_pCursor = nullptr;
};
