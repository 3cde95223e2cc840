/*
 * Maps between the positions of a fixed user-agent list and the texts they stand for. TextOf goes
 * from index to text and IndexOf goes back, both relying on the first three table rows matching
 * kNone, kProduct and kCustom. InitialText converts older stored texts before they are shown.
 */
#include "dialogs/options/UserAgentList.h"

namespace {

constexpr const char *kVendorHost = "www.quarnsoft.com";

struct ENTRY
{
    unsigned int nLabel;
    const char *text; // null: none, the program's own text, custom
};

// The order is fixed by the index constants and by IndexOf, which searches from row 3. Texts are
// compared whole, so the trailing blank in the row with label 466 is part of the match.
constexpr ENTRY kEntries[CUserAgentList::kCount] = {
    {266, nullptr},
    {281, nullptr},
    {280, nullptr},
    {474, "Mozilla/2.0 (compatible; MSIE 3.02; Windows 95)"},
    {473, "Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)"},
    {472, "Mozilla/4.0 (compatible; MSIE 5.00; Windows NT 5.0)"},
    {471, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.1.4322)"},
    {470, "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; SLCC1; .NE)"},
    {469, "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0)"},
    {468, "Mozilla/3.04 (Win98; I))"},
    {467, "Mozilla/4.05 [en] (Win98; I))"},
    {466, "Mozilla/5.001 (windows; U; NT4.0; en-us) Gecko/25250101 "},
    {465, "Mozilla/5.0 (X11; U; Linux i686; en-US; rv:1.4) Gecko/20030714 Debian/1.4-2"},
};

QString ProductTextOfVersion(const char *version)
{
    return QStringLiteral("Quarn Download Manager %1 (%2)")
        .arg(QLatin1String(version), QLatin1String(kVendorHost));
}

} // namespace

unsigned int CUserAgentList::LabelId(int index)
{
    return index >= 0 && index < kCount ? kEntries[index].nLabel : 0;
}

QString CUserAgentList::TextOf(int index)
{
    // The product row has a null text in the table, so it must be answered before the null check
    // below.
    if (index == kProduct)
        return ProductText();
    if (index < 0 || index >= kCount || !kEntries[index].text)
        return QString();
    return QString::fromLatin1(kEntries[index].text);
}

QString CUserAgentList::ProductText()
{
    return ProductTextOfVersion("5.0");
}

QString CUserAgentList::ShortProductText()
{
    return QStringLiteral("Quarn 5.0 (%1)").arg(QLatin1String(kVendorHost));
}

QString CUserAgentList::InitialText(const QString &stored)
{
    // Only the full older text matches; one with anything added is returned unchanged. The short
    // form differs from ProductText and from the table's texts, so IndexOf reports it as kCustom.
    for (const char *version : {"2.0", "3.0", "4.0"})
        if (stored.compare(ProductTextOfVersion(version), Qt::CaseInsensitive) == 0)
            return ShortProductText();
    return stored;
}

int CUserAgentList::IndexOf(const QString &text)
{
    // Starts with the fallback and lets an exact match replace it, so kCustom remains only when
    // nothing matched.
    int index = text.isEmpty() ? kNone : kCustom;
    if (text.compare(ProductText(), Qt::CaseInsensitive) == 0)
        index = kProduct;
    for (int i = 3; i < kCount; ++i)
        if (text.compare(TextOf(i), Qt::CaseInsensitive) == 0)
            index = i;
    return index;
}
