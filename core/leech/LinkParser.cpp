/*
 * Turns the bytes of one HTML page into a list of addresses and file names. ParseLinks builds a
 * libxml2 tree and walks it twice: the first walk settles the address that relative links resolve
 * against, the second feeds the elements to a CCollector. The first has to finish before the
 * second begins, so a base element applies even to links that stand above it. The nodes belong to
 * the tree, which outlives both walks.
 */
#include "core/leech/LinkParser.h"

#include "core/leech/LinkRules.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <QSet>
#include <climits>
#include <memory>
#include <mutex>

namespace {

struct DocFree
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct BufferFree
{
    void operator()(xmlBuffer *buffer) const { xmlBufferFree(buffer); }
};

bool IsTag(const xmlNode *node, const char *name)
{
    return xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// xmlGetProp returns a copy that the caller must release with xmlFree. A missing attribute and an
// empty one both give empty text.
QString Attribute(const xmlNode *node, const char *name)
{
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

// The markup of an element's children, as a browser's innerHTML gives it.
QString InnerMarkup(xmlDoc *doc, xmlNode *node)
{
    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (!buffer)
        return {};
    // Dumping the children and not the node keeps the object's own attributes out of the text that
    // ObjectSource searches.
    for (xmlNode *child = node->children; child; child = child->next)
        htmlNodeDump(buffer.get(), doc, child);
    return QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())),
                             xmlBufferLength(buffer.get()));
}

// Calls visit(element) for the elements from root on in document order,
// without recursion, so a deeply nested page cannot exhaust the thread's
// stack; ends when visit returns false.
template <typename Visit> void WalkElements(xmlNode *root, Visit &&visit)
{
    for (xmlNode *node = root; node;) {
        if (node->type == XML_ELEMENT_NODE && !visit(node))
            return;
        if (node->children) {
            node = node->children;
            continue;
        }
        // Climbs until a node has a next sibling or root is reached. With root holding a and c,
        // and a holding b, the walk goes from b up to a and over to c, then back to root, where it
        // ends.
        while (node && !node->next && node != root)
            node = node->parent;
        if (!node || node == root)
            return;
        node = node->next;
    }
}

// The address relative links resolve against: the first base element's, else
// the page's own.
QString DocumentBase(xmlNode *root, const QString &pageURL)
{
    QString base = pageURL;
    WalkElements(root, [&](xmlNode *node) {
        if (!IsTag(node, "base"))
            return true;
        const QString href = Attribute(node, "href").trimmed();
        if (href.isEmpty())
            return true;
        // The first base element with an href ends the search even when its address is refused;
        // the page's own address then stands. A relative href is itself resolved against the page.
        const QString named = CLinkRules::AddressOf(href, pageURL);
        if (!named.isEmpty())
            base = named;
        return false;
    });
    return base;
}

class CCollector
{
public:
    CCollector(xmlDoc *doc, QString base, bool images)
        : m_doc(doc)
        , m_base(std::move(base))
        , m_images(images)
    {
    }

    void Visit(xmlNode *node)
    {
        if (IsTag(node, "a"))
            Take(Attribute(node, "href"));
        else if (IsTag(node, "img") && m_images)
            Take(Attribute(node, "src"));
        else if (IsTag(node, "embed"))
            Take(Attribute(node, "src"));
        else if (IsTag(node, "object"))
            Take(CLinkRules::ObjectSource(InnerMarkup(m_doc, node)));
    }

    std::vector<FOUND_LINK> links;

private:
    void Take(const QString &raw)
    {
        const QString address = CLinkRules::AddressOf(raw, m_base);
        if (address.isEmpty() || m_seen.contains(address))
            return;
        // Remembered before the name is tested, so a nameless address is not worked out again. An
        // embed inside an object is met twice, through the object's markup and as an element;
        // equal addresses are listed once.
        m_seen.insert(address);
        const QString name = CLinkRules::FileNameOf(address);
        if (!name.isEmpty())
            links.push_back({address, name});
    }

    xmlDoc *m_doc;
    QString m_base;
    bool m_images;
    QSet<QString> m_seen;
};

} // namespace

void CLinkParser::Init()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

std::vector<FOUND_LINK> CLinkParser::ParseLinks(const QByteArray &page, const QString &pageURL, bool images,
                                                const std::atomic<int> *abort)
{
    Init();
    const qsizetype end = page.indexOf('\0');
    const qsizetype size = end < 0 ? page.size() : end;
    // The parser takes its size as an int, hence the upper bound. An empty page, or one that
    // starts with a zero byte, gives no links.
    if (size <= 0 || size > INT_MAX)
        return {};
    const QByteArray url = pageURL.toUtf8();
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
        | HTML_PARSE_NOBLANKS | HTML_PARSE_COMPACT;
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(page.constData(), int(size), url.constData(), nullptr, options));
    if (!doc)
        return {};
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root)
        return {};

    CCollector collector(doc.get(), DocumentBase(root, pageURL), images);
    WalkElements(root, [&](xmlNode *node) {
        // Links gathered before the abort are still returned; the grab thread tests the flag again
        // before publishing them.
        if (abort && abort->load())
            return false;
        collector.Visit(node);
        return true;
    });
    // The list is a member and not a local, so without the move the return would copy it.
    return std::move(collector.links);
}
