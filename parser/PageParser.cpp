/*
 * Collects the title and the video addresses of an HTML page. Parse resets the state, lets libxml2
 * build the tree and has Walk pass each element to OnElement, which reports addresses through
 * AddStream. AddStream appends to m_streams alone, so finds from og tags, JSON-LD and plain links
 * are steered into their own lists by swapping such a list with m_streams around the calls; each
 * swap must be undone before the method returns. Parse then joins the lists and drops repeats.
 * m_base is shared too: a base element changes how later addresses are resolved.
 */
#include "parser/PageParser.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace {

std::string Lower(std::string s)
{
    // The parameter is unsigned because tolower is undefined for negative values, which bytes
    // above 7F can be as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string &s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Runs of white space become one blank.
std::string CollapseBlanks(const std::string &s)
{
    std::string out;
    bool blank = false;
    // A blank is written only when another character follows it, and Trim has removed those at the
    // ends, so " a \n b " gives "a b".
    for (char c : Trim(s)) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string Attr(xmlNode *node, const char *name)
{
    // libxml2 returns an allocated copy, which must be released with xmlFree after it has been
    // copied. A missing attribute and an empty one both come back as an empty string.
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return std::string();
    std::string s(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return Trim(s);
}

std::string Text(xmlNode *node)
{
    // The content includes the text of all descendants and is not trimmed here.
    xmlChar *value = xmlNodeGetContent(node);
    if (!value)
        return std::string();
    std::string s(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return s;
}

bool IsName(xmlNode *node, const char *name)
{
    return node->name && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// The element's quality or resolution attribute, whichever comes first.
std::string QualityOf(xmlNode *node)
{
    // The order of this list is the priority; an empty attribute is passed over like a missing
    // one.
    for (const char *name :
         {"quality", "data-quality", "res", "data-res", "resolution", "data-resolution", "size", "label"}) {
        const std::string value = Attr(node, name);
        if (!value.empty())
            return value;
    }
    return std::string();
}

// Endings that mark an address as media by itself, in lower case because MediaExtension compares a
// lowered ending. Types such as "ogv" or "mov" can come from a MIME type but are not recognised
// from an address.
const char *const kMediaExtensions[] = {"mp4", "webm", "flv", "m4v", "m3u8"};

} // namespace

std::string CPageParser::TypeFromMime(const std::string &mimeText)
{
    // Parameters after ';' are cut off, so "video/mp4; codecs=x" is looked up as "video/mp4".
    std::string mime = Lower(Trim(mimeText.substr(0, mimeText.find(';'))));
    static const struct
    {
        const char *mime;
        const char *ext;
    } known[] = {
        {"video/mp4", "mp4"},
        {"video/webm", "webm"},
        {"video/x-flv", "flv"},
        {"video/flv", "flv"},
        {"video/x-m4v", "m4v"},
        {"application/x-mpegurl", "m3u8"},
        {"application/vnd.apple.mpegurl", "m3u8"},
        {"audio/mpegurl", "m3u8"},
        {"video/ogg", "ogv"},
        {"video/3gpp", "3gp"},
        {"video/quicktime", "mov"},
    };
    for (const auto &k : known) {
        if (mime == k.mime)
            return k.ext;
    }
    // Otherwise the subtype, kept to letters and digits so it is a plain extension.
    const auto slash = mime.find('/');
    // The part before the slash must be exactly "video"; other main types are accepted only
    // through the table.
    if (slash == std::string::npos || mime.compare(0, slash, "video") != 0)
        return std::string();
    std::string ext;
    for (char c : mime.substr(slash + 1)) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            ext += c;
    }
    // "video/mp2t" gives "mp2t", while "video/x-matroska" gives the nine letters "xmatroska" and
    // so no type.
    return ext.size() <= 8 ? ext : std::string();
}

std::string CPageParser::MediaExtension(const std::string &url)
{
    // The query and fragment go first, since they may hold dots and slashes of their own:
    // "/a/clip.MP4?v=1.2" is judged by "/a/clip.MP4" and gives "mp4".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot before the last slash belongs to a folder or the host, as in "/v1.2/clip", and is no
    // file ending.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    const std::string ext = Lower(path.substr(dot + 1));
    for (const char *known : kMediaExtensions) {
        if (ext == known)
            return ext;
    }
    return std::string();
}

std::string CPageParser::Resolve(const std::string &url) const
{
    // An empty address stays empty; joined with the base it would turn into the address of the
    // page itself.
    if (url.empty())
        return url;
    xmlChar *built = xmlBuildURI(reinterpret_cast<const xmlChar *>(url.c_str()),
                                 reinterpret_cast<const xmlChar *>(m_base.c_str()));
    // An address that libxml2 cannot join is returned unchanged, and the scheme test in AddStream
    // then decides about it.
    if (!built)
        return url;
    std::string out(reinterpret_cast<const char *>(built));
    xmlFree(built);
    return out;
}

// Appends to whichever list currently sits in m_streams. With needMediaExtension the address must
// end in a known media ending, for sources that give no other sign of a video; without it an
// unknown ending is accepted and the type may stay empty.
void CPageParser::AddStream(const std::string &rawUrl, const std::string &mime, const std::string &quality,
                            const std::string &itag, bool needMediaExtension)
{
    if (rawUrl.empty() || rawUrl.compare(0, 5, "data:") == 0 || rawUrl.compare(0, 5, "blob:") == 0
        || rawUrl.compare(0, 11, "javascript:") == 0)
        return;
    const std::string url = Resolve(rawUrl);
    // Only http(s) addresses with a host are of use to the downloader.
    const std::string head = Lower(url.substr(0, 8));
    // hostAt is the length of the scheme, 7 or 8, and 0 for any other scheme. The test below then
    // refuses a scheme with nothing behind it or with '/', '?' or '#' where the host should start.
    const size_t hostAt = head.compare(0, 7, "http://") == 0 ? 7
        : head.compare(0, 8, "https://") == 0                ? 8
                                                             : 0;
    if (!hostAt || url.size() <= hostAt || url[hostAt] == '/' || url[hostAt] == '?' || url[hostAt] == '#')
        return;
    std::string type = mime.empty() ? std::string() : TypeFromMime(mime);
    const std::string ext = MediaExtension(url);
    if (needMediaExtension && ext.empty())
        return;
    // The MIME type wins over the ending: "video/webm" on a file ending in ".mp4" gives "webm".
    // The ending serves when no type was given or it was not understood.
    if (type.empty())
        type = ext;
    STREAM s {itag, quality, type, url};
    m_streams.push_back(s);
}

void CPageParser::OnElement(void *n)
{
    xmlNode *node = static_cast<xmlNode *>(n);
    if (IsName(node, "base")) {
        const std::string href = Attr(node, "href");
        // Resolved against the base so far, so a relative href works. Elements visited earlier
        // keep the addresses they were given.
        if (!href.empty())
            m_base = Resolve(href);
    } else if (IsName(node, "title")) {
        // The first title with text counts; later title elements, such as those inside drawings,
        // do not replace it.
        if (m_title.empty())
            m_title = CollapseBlanks(Text(node));
    } else if (IsName(node, "meta")) {
        std::string property = Lower(Attr(node, "property"));
        if (property.empty())
            property = Lower(Attr(node, "name"));
        const std::string content = Attr(node, "content");
        if (property == "og:title" && m_ogTitle.empty()) {
            m_ogTitle = CollapseBlanks(content);
        } else if (property == "og:video:type") {
            // Only stored here, because this tag may come after the address it describes; Parse
            // applies it once the walk is done. The last one on the page counts.
            m_ogType = content;
        } else if (property == "og:video" || property == "og:video:url"
                   || property == "og:video:secure_url") {
            std::swap(m_streams, m_ogStreams);
            AddStream(content, std::string(), std::string(), std::string(), false);
            std::swap(m_streams, m_ogStreams);
        }
    } else if (IsName(node, "video") || IsName(node, "source")) {
        const std::string src = Attr(node, "src");
        // The element itself says that this is video, so no media ending is asked for.
        if (!src.empty())
            AddStream(src, Attr(node, "type"), QualityOf(node), Attr(node, "data-itag"), false);
    } else if (IsName(node, "script")) {
        const std::string type = Lower(Attr(node, "type"));
        if (type == "application/ld+json")
            OnJsonLd(Text(node));
        else
            ScanScript(Text(node));
        // Scripts leave before the link search, so their own src and href attributes are not
        // collected.
        return;
    }
    // Direct links to media files in any address attribute.
    std::swap(m_streams, m_linkStreams);
    for (const char *name : {"href", "data-src", "data-url"})
        AddStream(Attr(node, name), std::string(), QualityOf(node), std::string(), true);
    // The src of video and source elements was already reported above under looser rules; for
    // other elements it counts only with a media ending.
    if (!IsName(node, "video") && !IsName(node, "source"))
        AddStream(Attr(node, "src"), std::string(), QualityOf(node), std::string(), true);
    std::swap(m_streams, m_linkStreams);
}

void CPageParser::OnJsonLd(const std::string &text)
{
    // With exceptions turned off, broken JSON yields a discarded value. The return on it comes
    // before the swap, so the lists are not left exchanged.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded())
        return;
    std::swap(m_streams, m_jsonStreams);
    // Bounded walk: the JSON comes from the page.
    std::vector<std::pair<const nlohmann::json *, int>> pending {{&doc, 0}};
    // The pending pointers lead into doc, which stays unchanged until the walk is over.
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        // Values nested more than 32 levels down are dropped, while the rest of the document is
        // still read.
        if (depth > 32)
            continue;
        if (value->is_array()) {
            // The last entry is taken off first, so children are pushed in reverse: for [a, b] b
            // goes in before a, and a is visited first.
            for (auto it = value->rbegin(); it != value->rend(); ++it)
                pending.push_back({&*it, depth + 1});
            continue;
        }
        if (!value->is_object())
            continue;
        // "@type" may be one string or an array of strings; in an array one "VideoObject" is
        // enough.
        const auto type = value->find("@type");
        bool isVideo = false;
        if (type != value->end()) {
            if (type->is_string())
                isVideo = type->get<std::string>() == "VideoObject";
            else if (type->is_array())
                isVideo = std::any_of(type->begin(), type->end(), [](const nlohmann::json &t) {
                    return t.is_string() && t.get<std::string>() == "VideoObject";
                });
        }
        if (isVideo) {
            const auto url = value->find("contentUrl");
            const auto format = value->find("encodingFormat");
            const std::string mime =
                (format != value->end() && format->is_string()) ? format->get<std::string>() : std::string();
            if (url != value->end() && url->is_string())
                AddStream(url->get<std::string>(), mime.find('/') != std::string::npos ? mime : std::string(),
                          std::string(), std::string(), false);
        }
        // items() can only be walked forwards, so the members are gathered first and then pushed
        // in reverse. All members are followed, also those of a video object, so nested videos are
        // found at any name.
        std::vector<const nlohmann::json *> children;
        for (const auto &item : value->items())
            children.push_back(&item.value());
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, depth + 1});
    }
    std::swap(m_streams, m_jsonStreams);
}

// Absolute media addresses inside script text (player set-ups), with JSON's
// escaped slashes undone.
void CPageParser::ScanScript(const std::string &text)
{
    std::swap(m_streams, m_linkStreams);
    size_t pos = 0;
    while ((pos = text.find("http", pos)) != std::string::npos) {
        // An address has no length of its own in script text, so it runs to the next quote,
        // bracket, blank, comma or semicolon, or to the end of the text.
        size_t end = pos;
        while (end < text.size()) {
            const char c = text[end];
            if (c == '"' || c == '\'' || c == '<' || c == '>' || c == ' ' || c == '\t' || c == '\r'
                || c == '\n' || c == ')' || c == ',' || c == ';')
                break;
            ++end;
        }
        std::string url;
        for (size_t k = pos; k < end; ++k) {
            // Only the backslash is left out; the slash is copied in the next round, so "a\/b.mp4"
            // becomes "a/b.mp4".
            if (text[k] == '\\' && k + 1 < end && text[k + 1] == '/')
                continue; // "\/" is an escaped slash
            url += text[k];
        }
        // Tested after the unescaping, since the slashes of the scheme itself may be escaped in
        // the text.
        if (url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0)
            AddStream(url, std::string(), std::string(), std::string(), true);
        // The search goes on behind the whole run, so a second "http" inside one address, for
        // example in its query, is not reported separately.
        pos = end > pos ? end : pos + 4;
    }
    std::swap(m_streams, m_linkStreams);
}

void CPageParser::Walk(void *root)
{
    // Document order without recursion, so a deeply nested page cannot exhaust
    // the stack: a node's children are visited before its next sibling.
    std::vector<xmlNode *> pending;
    if (root)
        pending.push_back(static_cast<xmlNode *>(root));
    while (!pending.empty()) {
        xmlNode *node = pending.back();
        pending.pop_back();
        // The sibling is pushed before the children, so the children come off first. It is also
        // pushed before the type test; otherwise a text or comment node would cut off all elements
        // after it.
        if (node->next)
            pending.push_back(node->next);
        if (node->type != XML_ELEMENT_NODE)
            continue;
        OnElement(node);
        // OnElement has already read a script's content as text.
        if (node->children && !IsName(node, "script"))
            pending.push_back(node->children);
    }
}

bool CPageParser::Parse(const std::string &pageUrl, const std::string &html)
{
    // Everything is reset before the first check, so one parser can take page after page, and a
    // failed call leaves no title or streams of the page before.
    m_base = pageUrl;
    m_title.clear();
    m_ogTitle.clear();
    m_ogType.clear();
    m_streams.clear();
    m_ogStreams.clear();
    m_jsonStreams.clear();
    m_linkStreams.clear();
    // htmlReadMemory takes the size as an int, so a larger page could not be passed on correctly.
    if (html.empty() || html.size() > 0x7FFFFFFF)
        return false;
    // Real pages often have broken markup: the parser recovers what it can without reporting
    // errors, and loads nothing from the network.
    const int options = HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    htmlDocPtr doc = htmlReadMemory(html.data(), int(html.size()), pageUrl.c_str(), "UTF-8", options);
    if (!doc)
        return false;
    Walk(xmlDocGetRootElement(doc));
    // Titles and streams are held as copied strings, so nothing points into the tree once it is
    // freed.
    xmlFreeDoc(doc);

    for (STREAM &s : m_ogStreams) {
        if (!m_ogType.empty()) {
            // An og:video that is a player page, not a media file, is not a stream.
            if (Lower(m_ogType).compare(0, 9, "text/html") == 0)
                continue;
            const std::string type = TypeFromMime(m_ogType);
            // A type that is not understood leaves the one AddStream took from the ending of the
            // address.
            if (!type.empty())
                s.type = type;
        }
        m_streams.push_back(s);
    }
    // The order sets which report of an address survives below: video and source elements, then og
    // tags, JSON-LD and last the plain links, which have no MIME type.
    m_streams.insert(m_streams.end(), m_jsonStreams.begin(), m_jsonStreams.end());
    m_streams.insert(m_streams.end(), m_linkStreams.begin(), m_linkStreams.end());
    // Without repeats, keeping the first (and richest) report of each address.
    std::set<std::string> seen;
    std::vector<STREAM> unique;
    for (STREAM &s : m_streams) {
        // Whole resolved addresses are compared, so two that differ only in their query both stay.
        // The set keeps its own copy, which is why the stream can be moved afterwards.
        if (seen.insert(s.url).second)
            unique.push_back(std::move(s));
    }
    m_streams = std::move(unique);
    // The og title replaces the title element's text only when it has text itself.
    if (!m_ogTitle.empty())
        m_title = m_ogTitle;
    // True means that the page was read, even when it held no stream.
    return true;
}
