#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A tolerant, non-validating XML reader and writer over one UTF-16 text.
//
// One pass builds a flat index of the elements; names and texts stay in the
// document text and are found again by offset. Malformed markup never stops a
// parse: each problem is written as a small empty element into the results text
// (GetResult) and the document is then not well-formed.
//
// Limits the index stores in packed fields are checked: a start tag longer than
// 4,194,303 characters, an end tag longer than 1023 characters and nesting
// deeper than 65535 elements are treated as malformed markup, so no offset ever
// points outside the text. The input may come from the network.
class CXMLDocument
{
public:
    // Node kinds of the scanner, also the current node kind.
    enum NodeKind {
        NODE_END_TAG = 0,
        NODE_ELEM = 1,
        NODE_TEXT = 2,
        NODE_WHITESPACE = 4,
        NODE_CDATA = 8,
        NODE_PI = 16,
        NODE_COMMENT = 32,
        NODE_DOCTYPE = 64,
        NODE_MALFORMED = -1,
        NODE_END_OF_TEXT = -2,
    };

    // Document flags.
    enum DocFlags {
        DOC_IGNORECASE = 0x08, // compare element names ignoring ASCII case
        DOC_READFILE = 0x10,   // file mode, reading
        DOC_WRITEFILE = 0x20,  // file mode, writing
    };

    // Flags of the editing operations.
    enum AddFlags {
        ADD_WITHCDATA = 0x01,      // content wrapped in a CDATA section
        ADD_WITHNOEND = 0x02,      // a start tag without end tag
        ADD_WITHNOLINES = 0x04,    // no "\r\n" between elements
        ADD_WITHXHTMLSPACE = 0x08, // empty element written as "<name />"
        ADD_WITHREFS = 0x10,       // leave well-formed references unescaped
    };

    // Escaping flags.
    enum EscapeFlags {
        ESC_ATTRIB = 0x01, // attribute value: also "&apos;" and "&quot;"
        ESC_KEEPREFS = 0x02,
    };

    // Limits of the packed element record.
    static constexpr uint32_t kMaxStartTagLength = 0x3FFFFF; // 22 bits
    static constexpr uint32_t kMaxEndTagLength = 0x3FF;      // 10 bits
    static constexpr uint32_t kMaxDepth = 0xFFFF;            // 16 bits
    // The results text stops growing once it is longer than this.
    static constexpr int kMaxResultLength = 999;

    CXMLDocument();
    ~CXMLDocument();
    CXMLDocument(const CXMLDocument &) = delete;
    CXMLDocument &operator=(const CXMLDocument &) = delete;

    // Replaces and parses the text; true when it is well-formed. Refused (false)
    // while a file is open. A null pointer means an empty text.
    bool SetDocumentText(const QString &text);
    bool SetDocumentText(const char16_t *text);
    const QString &GetDocumentText() const { return m_doc; }
    const QString &GetResult() const { return m_result; }
    bool IsWellFormed() const;

    void SetDocFlags(uint32_t flags)
    {
        m_docFlags = (m_docFlags & (DOC_READFILE | DOC_WRITEFILE)) | (flags & DOC_IGNORECASE);
    }
    uint32_t GetDocFlags() const { return m_docFlags; }

    // Navigation.
    bool FindElement(const QString &name = QString());
    bool EnterChildren();
    bool LeaveChildren();
    void ResetPos();
    QString GetElementText() const { return GetDataAt(m_pos); }
    QString GetDataAt(uint32_t iPos) const;
    QString GetTagName() const;
    QString GetAttrib(const QString &name) const;
    uint32_t GetCurrentPos() const { return m_pos; }
    uint32_t GetParentPos() const { return m_posParent; }
    int GetNodeKind() const { return m_nodeType; }

    // Editing. AddElem adds after the current element (or at the end of the
    // parent's children when there is none); AddChildElem adds inside the
    // current element, after the child position. The new element becomes current
    // (for a child: the child position). Data is escaped unless ADD_WITHCDATA.
    bool AddElem(const QString &name, const QString &data = QString(), int flags = 0);
    bool AddChildElem(const QString &name, const QString &data = QString(), int flags = 0);
    bool SetAttrib(const QString &name, const QString &value, int escapeFlags = 0);
    bool SetAttrib(const QString &name, int value);
    bool RemoveElem();

    static QString EscapeText(const QString &text, int escapeFlags = 0);
    static QString UnescapeText(const QString &text);

    // File mode. Open for reading decodes the whole file (encoding from the XML
    // declaration, an HTML meta charset, or a UTF-8 test; byte-order marks;
    // conversions through iconv) and parses it. Open for writing collects what
    // the editing operations add and Close writes it in the declared encoding.
    bool Open(const QString &path, uint32_t mode);
    bool Close();
    QString GetEncoding() const { return m_encoding; }
    void SetEncoding(const QString &encoding) { m_encoding = encoding; }

    // Reads a text file into UTF-16; `result` receives the file-mode results.
    static bool ReadTextFile(const QString &path, QString &text, QString *result = nullptr,
                             QString *encoding = nullptr);
    static bool WriteTextFile(const QString &path, const QString &text, QString *result = nullptr,
                              QString *encoding = nullptr);

private:
    struct ELEM_POS
    {
        uint32_t nStart = 0;
        uint32_t nLength = 0;
        uint32_t nTagLengths = 0; // low 22 bits start tag, high 10 bits end tag
        uint32_t nFlags = 0;      // low 16 bits depth, marks above
        uint32_t iElemParent = 0;
        uint32_t iElemChild = 0;
        uint32_t iElemNext = 0;
        uint32_t iElemPrev = 0; // the first child holds its parent's LAST child

        uint32_t StartTagLen() const { return nTagLengths & kMaxStartTagLength; }
        uint32_t EndTagLen() const { return nTagLengths >> 22; }
        void SetStartTagLen(uint32_t n)
        {
            nTagLengths = (nTagLengths & ~kMaxStartTagLength) | (n & kMaxStartTagLength);
        }
        void SetEndTagLen(uint32_t n)
        {
            nTagLengths = (nTagLengths & kMaxStartTagLength) | ((n & kMaxEndTagLength) << 22);
        }
        uint32_t Depth() const { return nFlags & 0xFFFF; }
    };

    // Marks above the depth bits.
    static constexpr uint32_t MNF_DELETED = 0x010000;
    static constexpr uint32_t MNF_FIRST = 0x020000;
    static constexpr uint32_t MNF_NONENDED = 0x040000;
    static constexpr uint32_t MNF_ILLDATA = 0x080000;
    static constexpr uint32_t MNF_ILLFORMED = 0x100000;

    struct Node;
    class Scanner;
    struct Path;

    ELEM_POS &Elem(uint32_t i);
    const ELEM_POS &Elem(uint32_t i) const;
    void GrowElemArray(uint32_t size);
    uint32_t NewPos();
    void ReleasePos(uint32_t i);

    void Parse();
    uint32_t BuildIndex(uint32_t iPosParent);
    void Unend(uint32_t iPos, uint32_t offset2, uint32_t iPosStart);
    void AddResult(const QString &word, const QString &dataName, const QString &data, const QString &numName,
                   qint64 num, qint64 offset2 = -1);
    static void AppendResult(QString &results, const QString &word, const QString &dataName,
                             const QString &data, const QString &numName, qint64 num, qint64 offset2);

    bool NameMatches(uint32_t iPos, const QString &name) const;
    QStringView ElemName(uint32_t iPos) const;
    QString DecodeContent(qsizetype from, qsizetype to) const;
    static QString DecodeRefs(QStringView text);

    bool InsertElem(bool asChild, const QString &name, const QString &data, int flags);
    void ReplaceText(uint32_t at, uint32_t removeLen, const QString &insert);
    bool ExpandEmptyElem(uint32_t iPos);
    void LinkAfter(uint32_t iPosParent, uint32_t iPosBefore, uint32_t iPos);

    QString m_doc;
    QString m_result;
    uint32_t m_posParent = 0;
    uint32_t m_pos = 0;
    uint32_t m_posChild = 0;
    uint32_t m_posFree = 1;
    uint32_t m_posDeleted = 0;
    int m_nodeType = 0;
    uint32_t m_nodeOffset = 0;
    uint32_t m_nodeLength = 0;
    uint32_t m_docFlags = 0;
    QString m_filePath; // file mode: the open file
    QString m_encoding;
    std::vector<std::unique_ptr<ELEM_POS[]>> m_chunks; // 65536 records each
    uint32_t m_elemCapacity = 0;
};
