/*
 * Asks an update server over https which program version it offers and turns the tagged answer
 * into an UPDATE_REPLY. Check builds the address from the settings, has Fetch collect the whole
 * body, and only then gives the decoded text to ParseReply, which cuts out the values and passes
 * an embedded site list to ParseSiteList. Fetch and Cancel share m_request and m_cancelled, so an
 * exchange blocking one thread can be ended from another. The cancel flag is not reset, so a
 * cancelled object refuses later exchanges.
 */
#include "engine/update/UpdateCheck.h"

#include "platform/InetRequest.h"
#include "platform/InetSession.h"
#include "platform/Registry.h"
#include "platform/TraceSink.h"
#include "store/Settings.h"
#include "util/RegistryRoutines.h"
#include "util/XMLDocument.h"

#include <QUrl>

namespace {

QString Encode(const QString &value)
{
    // The percent-encoded form is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool IsWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QString WithCrLf(QString text)
{
    // Existing CR LF pairs become LF first; otherwise the next line would turn them into CR CR LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// A host suffix with at least two labels: "com" alone would make every .com
// address a video site.
bool IsUsableDomain(const QString &domain)
{
    const QStringList labels = domain.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    // split keeps empty parts, so ".com" and "a..b" have enough labels but fail here.
    for (const QString &label : labels) {
        if (label.isEmpty())
            return false;
    }
    return true;
}

// Reads ASCII digits up to the first other character: "12abc" gives 12, while "abc", "-3" and
// empty text give 0. A larger number is clamped to 0x7FFFFFFF.
qint32 LeadingNumber(const QString &text)
{
    qint64 value = 0;
    for (QChar c : text) {
        // isDigit also accepts digits of other scripts, for which subtracting '0' would not give
        // the digit's value.
        if (!c.isDigit() || c.unicode() > 0x7F)
            break;
        value = value * 10 + (c.unicode() - '0');
        // Testing after each digit keeps the 64-bit value from overflowing, however long the text
        // is.
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return qint32(value);
}

} // namespace

UPDATE_CHECK_SETTINGS UPDATE_CHECK_SETTINGS::Read()
{
    UPDATE_CHECK_SETTINGS settings;
    platform::HKEY key = nullptr;
    // Without the key the result keeps the defaults from the member initializers.
    if (platform::RegOpenKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return settings;
    const UPDATE_CHECK_SETTINGS defaults;
    RegReadString(key, QStringLiteral("UpdateHost"), settings.strHost, defaults.strHost);
    RegReadString(key, QStringLiteral("UpdatePath"), settings.strPath, defaults.strPath);
    platform::RegCloseKey(key);
    // Check joins host and path with nothing between them, so "a/b.php" must become "/a/b.php".
    if (!settings.strPath.startsWith(QLatin1Char('/')))
        settings.strPath.prepend(QLatin1Char('/'));
    return settings;
}

// The path goes in as it stands. The identifier, version and system text are encoded, so an '&' or
// a space in them cannot start another parameter.
QString CUpdateCheck::BuildRequestPath(const QString &path, const QString &installID,
                                       const QString &osDescription, quint32 downloadCount)
{
    return path + QStringLiteral("?g=") + Encode(installID) + QStringLiteral("&i=quarndm_en&v=")
        + Encode(QString::fromLatin1(kProgramVersion)) + QStringLiteral("&p=qn&s=") + Encode(osDescription)
        + QStringLiteral("&t=") + QString::number(downloadCount);
}

// Positions found in lowered are used to cut reply, so lowered must be the lower-case copy of the
// same text, and tag must be given in lower case. With an 11-character opening tag at position 0
// and "7.0" after it, start is 11, end is 14 and count is 3.
QString CUpdateCheck::CutValue(const QString &reply, const QString &lowered, const QString &tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype found = lowered.indexOf(open);
    const qsizetype start = found < 0 ? open.size() : found + open.size();
    const qsizetype end = lowered.indexOf(close);
    const qsizetype count = end - start;
    // A missing closing tag makes end -1 and the count negative, which gives an empty value.
    if (count <= 0 || start >= reply.size())
        return QString();
    return reply.mid(start, count);
}

bool CUpdateCheck::IsNewVersion(const QString &running, const QString &offered)
{
    // An answer without a version (an error page, a cut-off answer) offers nothing.
    return !offered.trimmed().isEmpty() && running.compare(offered, Qt::CaseInsensitive) != 0;
}

bool CUpdateCheck::ParseSiteList(const QString &xml, std::vector<SITE_INFO> &sites)
{
    CXMLDocument document;
    document.SetDocumentText(xml);
    if (!document.FindElement(QStringLiteral("XML_SITE_LIST")))
        return false;
    // The sites are gathered apart from the caller's list, which stays unchanged when the function
    // returns false and is replaced as a whole otherwise.
    std::vector<SITE_INFO> found;
    document.EnterChildren();
    while (document.FindElement(QStringLiteral("SITE_INFO"))) {
        SITE_INFO site;
        document.EnterChildren();
        // Each child is looked for after the one before it.
        if (document.FindElement(QStringLiteral("NAME")))
            site.NAME = document.GetElementText().trimmed();
        if (document.FindElement(QStringLiteral("DETECTTYPE")))
            site.DETECTTYPE = LeadingNumber(document.GetElementText().trimmed());
        if (document.FindElement(QStringLiteral("DOMAIN")))
            site.DOMAIN = document.GetElementText().trimmed();
        if (document.FindElement(QStringLiteral("PATTERN")))
            site.PATTERN = document.GetElementText().trimmed();
        // Pairs with the EnterChildren above, so the loop's next search is again among the
        // SITE_INFO elements.
        document.LeaveChildren();
        if (IsUsableDomain(site.DOMAIN))
            found.push_back(site);
    }
    sites = std::move(found);
    return true;
}

UPDATE_REPLY CUpdateCheck::ParseReply(const QString &reply)
{
    const QString lowered = reply.toLower();
    UPDATE_REPLY out;
    // CutValue searches with the closing bracket included, so this tag does not match the longer
    // names that begin with the same letters.
    out.strVersion = CutValue(reply, lowered, QStringLiteral("qnversion"));
    const QString link = CutValue(reply, lowered, QStringLiteral("qnversionlink")).trimmed();
    if (IsWebAddress(link))
        out.strLink = link;
    out.strChangeLog = WithCrLf(CutValue(reply, lowered, QStringLiteral("qnversionchangelog")));
    const QString target = CutValue(reply, lowered, QStringLiteral("qnversionttl")).trimmed();
    if (IsWebAddress(target))
        out.strNoticeTarget = target;
    const QString siteList = CutValue(reply, lowered, QStringLiteral("qnversionsupportedsites")).trimmed();
    out.bHasSiteList = !siteList.isEmpty() && ParseSiteList(siteList, out.sites);
    return out;
}

CUpdateCheck::CUpdateCheck() = default;

CUpdateCheck::~CUpdateCheck() = default;

void CUpdateCheck::Cancel()
{
    // The flag is set before the lock is taken, and Fetch tests it under that lock. Either Fetch
    // sees the flag and gives up, or it has already registered its request and the call below
    // reaches it.
    m_cancelled = true;
    std::lock_guard<std::mutex> guard(m_requestLock);
    if (m_request)
        m_request->Cancel();
}

bool CUpdateCheck::Fetch(const QString &url, QByteArray &body, QString *error)
{
    static const platform::InetSession session(QStringLiteral("Quarn/")
                                               + QString::fromLatin1(kProgramVersion));
    platform::InetRequest request(session);
    {
        std::lock_guard<std::mutex> guard(m_requestLock);
        if (m_cancelled) {
            if (error)
                *error = QStringLiteral("cancelled");
            return false;
        }
        m_request = &request;
    }
    platform::InetRequest::Options options;
    options.headers = {{"Accept", "*/*"}, {"Pragma", "no-cache"}, {"Cache-Control", "no-cache"}};
    options.connectTimeoutSec = kTimeoutSec;
    options.readTimeoutSec = kTimeoutSec;
    bool ok = request.Open(url, options);
    if (ok && request.Status() != 200) {
        ok = false;
        if (error)
            *error = QStringLiteral("status %1").arg(request.Status());
    } else if (!ok && error) {
        *error = request.ErrorText();
    }
    char buffer[16384];
    while (ok && !request.AtEnd()) {
        const qint64 n = request.Read(buffer, sizeof buffer);
        if (n <= 0) {
            // A read without data is a success only at the end of the answer; otherwise the
            // exchange has failed.
            ok = request.AtEnd();
            if (!ok && error)
                *error = request.ErrorText();
            break;
        }
        // Tested before the append, so body never grows past the limit of 1,048,576 bytes.
        if (body.size() + n > kMaxReplyBytes) {
            ok = false;
            if (error)
                *error = QStringLiteral("the answer is larger than %1 bytes").arg(kMaxReplyBytes);
            break;
        }
        body.append(buffer, n);
    }
    // The request is a local object, so it is unregistered under the lock before it is destroyed,
    // and Cancel cannot reach a dead one. This is why the loop above leaves with break, not
    // return.
    std::lock_guard<std::mutex> guard(m_requestLock);
    m_request = nullptr;
    return ok;
}

bool CUpdateCheck::Check(const UPDATE_CHECK_SETTINGS &settings, const QString &installID,
                         const QString &osDescription, quint32 downloadCount, UPDATE_REPLY &out,
                         QString *error)
{
    const QString url = QStringLiteral("https://") + settings.strHost
        + BuildRequestPath(settings.strPath, installID, osDescription, downloadCount);
    QByteArray body;
    // On failure out is left as the caller passed it.
    if (!Fetch(url, body, error)) {
        platform::TraceSink::Write(QStringLiteral("CUpdateCheck::Check-1\r\n"));
        return false;
    }
    // The joined bytes are decoded once, so a character split between two
    // reads stays whole.
    out = ParseReply(QString::fromUtf8(body));
    return true;
}
