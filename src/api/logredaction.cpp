#include "api/logredaction.h"

#include <nlohmann/json.hpp>

namespace quendel {

namespace {

// Walks `value` in place; returns whether anything was replaced.
bool redactJson(nlohmann::json &value)
{
    bool replaced = false;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSensitiveKey(QString::fromStdString(it.key()))) {
                it.value() = redactedMarker.toString().toStdString();
                replaced = true;
            } else if (redactJson(it.value())) {
                replaced = true;
            }
        }
    } else if (value.is_array()) {
        for (auto &element : value) {
            if (redactJson(element))
                replaced = true;
        }
    } else if (value.is_string() && isAddressValue(QString::fromStdString(value.get_ref<const std::string &>()))) {
        value = redactedMarker.toString().toStdString();
        replaced = true;
    }
    return replaced;
}

} // namespace

bool isSensitiveKey(QStringView name)
{
    if (name.compare(u"authorization", Qt::CaseInsensitive) == 0)
        return true;
    for (QStringView ending : {u"token", u"key", u"secret", u"password", u"signature", u"code", u"verifier"}) {
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isAddressValue(QStringView value)
{
    return value.startsWith(u"http://", Qt::CaseInsensitive) || value.startsWith(u"https://", Qt::CaseInsensitive);
}

QByteArray redactLoggedBody(const QByteArray &body)
{
    nlohmann::json parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded() || !redactJson(parsed))
        return body;
    // Replacement strings were valid UTF-8 and every other string came through the parser.
    return QByteArray::fromStdString(parsed.dump());
}

} // namespace quendel
