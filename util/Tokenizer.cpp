/*
 * Cuts a stored text into tokens by walking a raw pointer through it. SetText puts the pointer at
 * the start, NextToken moves it past each token and its separator, and a null pointer means that
 * no text was set or the last token is out. Whether the set is empty picks the splitting mode, for
 * counting and cutting alike.
 */
#include "util/Tokenizer.h"

CTokenizer::CTokenizer()
    : m_chDelimiter(QLatin1Char(' '))
{
}

CTokenizer::CTokenizer(const QString &text, const QString &delimiterSet)
    : m_chDelimiter(QLatin1Char(' '))
{
    if (delimiterSet.isNull())
        return;
    m_strDelimiterSet = delimiterSet;
    SetText(text);
}

CTokenizer::~CTokenizer() = default;

int CTokenizer::SetText(const QString &text)
{
    // The cursor points into the old text's buffer, so it must be taken again whenever the text is
    // replaced.
    m_strText = text;
    m_pCursor = m_strText.constData(); // never null, also for an empty text
    return 1;
}

int CTokenizer::SetDelimiter(QChar delimiter)
{
    m_chDelimiter = delimiter;
    m_strDelimiterSet.clear();
    return 1;
}

int CTokenizer::SetDelimiters(const QString &delimiterSet)
{
    if (delimiterSet.isNull())
        return 0;
    m_strDelimiterSet = delimiterSet;
    m_chDelimiter = QLatin1Char(' ');
    return 1;
}

bool CTokenizer::IsDelimiter(QChar ch) const
{
    return m_strDelimiterSet.isEmpty() ? ch == m_chDelimiter : m_strDelimiterSet.contains(ch);
}

int CTokenizer::CountTokens() const
{
    if (!m_pCursor || m_pCursor == End())
        return 0;
    int count = 1;
    const bool runs = !m_strDelimiterSet.isEmpty();
    for (const QChar *p = m_pCursor; p != End(); ++p) {
        if (!IsDelimiter(*p))
            continue;
        ++count;
        // Stops on the last delimiter of the run, since the loop's own step then leaves it: "a,;b"
        // with the set ",;" counts 2, not 3.
        while (runs && p + 1 != End() && IsDelimiter(p[1]))
            ++p;
    }
    return count;
}

int CTokenizer::NextToken(QString &token)
{
    token.clear();
    if (!m_pCursor)
        return 0;
    const QChar *p = m_pCursor;
    while (p != End() && !IsDelimiter(*p))
        ++p;
    token = QString(m_pCursor, p - m_pCursor);
    if (p == End()) {
        m_pCursor = nullptr;
        return 1;
    }
    ++p;
    while (!m_strDelimiterSet.isEmpty() && p != End() && IsDelimiter(*p))
        ++p;
    m_pCursor = p;
    return 1;
}
