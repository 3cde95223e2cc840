#include "nativehost/NativeBatch.h"

#include "nativehost/NativeRequest.h"

#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::json;

bool StringMember(const json &element, const char *name, QString *out)
{
    const auto it = element.find(name);
    if (it == element.end() || !it->is_string())
        return false;
    const std::string &value = it->get_ref<const std::string &>();
    *out = QString::fromUtf8(value.data(), qsizetype(value.size()));
    return true;
}

// The record text of one element; empty when the element is not usable.
QByteArray ElementText(const json &element)
{
    if (!element.is_object())
        return {};
    QString url;
    QString type;
    QString name;
    if (!StringMember(element, "url", &url) || !StringMember(element, "type", &type)
        || !StringMember(element, "name", &name))
        return {};
    // The receiver takes the name from after the last '|'; blanks are kept.
    QString fileName = PercentDecode(name);
    fileName.replace(QLatin1Char('|'), QLatin1Char('_'));
    const QByteArray text = (url + QStringLiteral("||") + fileName + QLatin1Char('.') + type).toUtf8();
    if (text.size() > CNativeBatch::kMaxRecordText)
        return {};
    return text;
}
} // namespace

bool CNativeBatch::RecordTexts(const QString &requestText, std::vector<QByteArray> *texts, int *skipped,
                               QString *why)
{
    texts->clear();
    *skipped = 0;
    QByteArray bytes = requestText.toUtf8();
    bytes.replace("\\\"", "\"");

    // Deep nesting is dropped while parsing, so a hostile batch of brackets
    // costs no more than its text.
    const json::parser_callback_t keepShallow = [](int depth, json::parse_event_t, json &) {
        return depth <= kMaxDepth;
    };
    const json batch = json::parse(bytes.constData(), bytes.constData() + bytes.size(), keepShallow,
                                   /*allow_exceptions=*/false);
    if (batch.is_discarded()) {
        *why = QStringLiteral("the batch is not JSON");
        return false;
    }
    if (!batch.is_array() && !batch.is_object())
        return true;
    for (const json &element : batch) {
        QByteArray text = ElementText(element);
        if (text.isEmpty())
            ++*skipped;
        else
            texts->push_back(std::move(text));
    }
    return true;
}
