// The video-site list of the update reply comes from the network: any text must
// parse without reading outside it, and every element found must lie inside it.
#include "util/XMLDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Walk(CXMLDocument &doc, int depth)
{
    while (doc.FindElement()) {
        const QString text = doc.GetElementText();
        if (text.size() > doc.GetDocumentText().size() * 2)
            std::abort();
        doc.GetAttrib(QStringLiteral("x"));
        if (depth < 64 && doc.EnterChildren()) {
            Walk(doc, depth + 1);
            if (!doc.LeaveChildren())
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    CXMLDocument doc;
    // First byte chooses the case mode; the rest is UTF-8 text.
    if (size && (data[0] & 1))
        doc.SetDocFlags(CXMLDocument::DOC_IGNORECASE);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    doc.SetDocumentText(text);
    Walk(doc, 0);
    doc.ResetPos();
    doc.FindElement(QStringLiteral("a/b[1]"));
    if (doc.FindElement() && doc.AddChildElem(QStringLiteral("n"), QStringLiteral("v&<"))) {
        doc.SetAttrib(QStringLiteral("k"), QStringLiteral("\"'>"));
        CXMLDocument again;
        again.SetDocumentText(doc.GetDocumentText());
        doc.RemoveElem();
    }
    return 0;
}
