#include "nativehost/NativeBatch.h"

#include "nativehost/NativeRequest.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace {
using json = nlohmann::json;

// Every \" as ", in one pass over the text: the batch may be tens of megabytes.
QByteArray Unescaped(const QByteArray &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *to = out.data();
    const char *from = text.constData();
    const char *const end = from + text.size();
    while (from < end) {
        if (*from == '\\' && from + 1 < end && from[1] == '"')
            ++from;
        *to++ = *from++;
    }
    out.truncate(to - out.constData());
    return out;
}

// The three members an element needs; a member that is there but not a string
// is held as "no value", as a missing one is. The last of repeated names counts.
struct ELEMENT_MEMBERS
{
    std::optional<std::string> url, type, name;

    std::optional<std::string> *Slot(const std::string &key)
    {
        if (key == "url")
            return &url;
        if (key == "type")
            return &type;
        return key == "name" ? &name : nullptr;
    }
};

// The record text of an element; empty when it is not usable.
QByteArray ElementText(const ELEMENT_MEMBERS &members)
{
    if (!members.url || !members.type || !members.name)
        return {};
    const auto text16 = [](const std::string &value) {
        return QString::fromUtf8(value.data(), qsizetype(value.size()));
    };
    // The receiver takes the name from after the last '|'; blanks are kept.
    QString fileName = PercentDecode(text16(*members.name));
    fileName.replace(QLatin1Char('|'), QLatin1Char('_'));
    const QByteArray text =
        (text16(*members.url) + QStringLiteral("||") + fileName + QLatin1Char('.') + text16(*members.type))
            .toUtf8();
    if (text.size() > CNativeBatch::kMaxRecordText)
        return {};
    return text;
}

// Reads the batch as a stream of events and keeps only what the records need:
// the elements of the top level and their string members. Nothing deeper is
// built, so the time and memory grow with the text, never with its nesting.
class BATCH_READER : public nlohmann::json_sax<json>
{
public:
    std::vector<QByteArray> texts; // in order; an empty one is a skipped element
    bool tooMany = false;

    bool null() override { return Scalar(false, {}); }
    bool boolean(bool) override { return Scalar(false, {}); }
    bool number_integer(number_integer_t) override { return Scalar(false, {}); }
    bool number_unsigned(number_unsigned_t) override { return Scalar(false, {}); }
    bool number_float(number_float_t, const string_t &) override { return Scalar(false, {}); }
    bool string(string_t &value) override { return Scalar(true, value); }
    bool binary(binary_t &) override { return Scalar(false, {}); }

    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t &value) override
    {
        if (m_depth == 1)
            m_topKey = value;
        else if (m_depth == 2)
            m_memberKey = value;
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

    // The elements' texts in their order: array order, or for a top-level
    // object the order of the member names.
    std::vector<QByteArray> Ordered() const
    {
        if (!m_topIsObject)
            return texts;
        std::vector<QByteArray> ordered;
        for (const auto &entry : m_byName)
            ordered.push_back(entry.second);
        return ordered;
    }

private:
    bool Scalar(bool isString, const std::string &value)
    {
        if (m_depth == 1)
            return Finish(QByteArray()); // an element that is not an object
        if (m_depth == 2 && m_elementIsObject) {
            if (auto *slot = m_members.Slot(m_memberKey))
                *slot = isString ? std::optional<std::string>(value) : std::nullopt;
        }
        return true;
    }

    bool Open(bool isObject)
    {
        if (m_depth == 0) {
            m_topIsObject = isObject;
        } else if (m_depth == 1) {
            m_elementIsObject = isObject;
            m_members = {};
        } else if (m_depth == 2 && m_elementIsObject) {
            if (auto *slot = m_members.Slot(m_memberKey))
                slot->reset();
        }
        ++m_depth;
        return true;
    }

    bool Close()
    {
        --m_depth;
        if (m_depth == 1)
            return Finish(m_elementIsObject ? ElementText(m_members) : QByteArray());
        return true;
    }

    bool Finish(QByteArray text)
    {
        if (++m_elements > CNativeBatch::kMaxItems) {
            tooMany = true;
            return false;
        }
        if (m_topIsObject)
            m_byName[m_topKey] = std::move(text);
        else
            texts.push_back(std::move(text));
        return true;
    }

    int m_depth = 0;
    bool m_topIsObject = false;
    bool m_elementIsObject = false;
    std::string m_topKey;
    std::string m_memberKey;
    ELEMENT_MEMBERS m_members;
    qsizetype m_elements = 0;
    std::map<std::string, QByteArray> m_byName;
};
} // namespace

bool CNativeBatch::RecordTexts(const QString &requestText, std::vector<QByteArray> *texts, int *skipped,
                               QString *why)
{
    texts->clear();
    *skipped = 0;
    const QByteArray bytes = Unescaped(requestText.toUtf8());
    BATCH_READER reader;
    const bool parsed = json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &reader);
    if (reader.tooMany) {
        *why = QStringLiteral("the batch has more than %1 items").arg(kMaxItems);
        return false;
    }
    if (!parsed) {
        *why = QStringLiteral("the batch is not JSON");
        return false;
    }
    for (QByteArray &text : reader.Ordered()) {
        if (text.isEmpty())
            ++*skipped;
        else
            texts->push_back(std::move(text));
    }
    return true;
}
