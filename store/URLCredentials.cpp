#include "store/URLCredentials.h"

int SplitURLCredentials(QString &strURL, QString &strUser, QString &strPassword)
{
    static const QString kSchemeEnd = QStringLiteral("://");
    const qsizetype schemeEnd = strURL.indexOf(kSchemeEnd);
    if (schemeEnd < 0)
        return 0;
    const QString head = strURL.left(schemeEnd + kSchemeEnd.size());
    const QString rest = strURL.mid(head.size());

    // The login must sit in the authority: an "@" further on belongs to the path.
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (at < 0 || slash < at)
        return 0;

    const QString login = rest.left(at);
    const qsizetype colon = login.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;

    strUser = login.left(colon);
    strPassword = login.mid(colon + 1);
    strURL = head + rest.mid(at + 1);
    return 1;
}
