#include "workspaceadmin/workspaceadminjson.h"

#include "api/json/jsonparser.h"
#include "api/json/jsonvalue.h"
#include "core/localizedtext.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace quendel {

namespace {

const WorkspaceAdminJSON::Entries noEntries;
const WorkspaceAdminJSON::Elements noElements;

bool isIntegral(double value)
{
    return std::isfinite(value) && std::trunc(value) == value;
}

// Integral values in plain decimal ("1712345678901", not "1.712345678901e12"), others shortest.
QByteArray numberText(double value)
{
    char buffer[400];
    const auto format = isIntegral(value) ? std::chars_format::fixed : std::chars_format::general;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value, format);
    return QByteArray(buffer, int(result.ptr - buffer));
}

void writeString(QByteArray &out, const QString &text)
{
    out.append('"');
    for (const char byte : text.toUtf8()) {
        const auto unit = static_cast<unsigned char>(byte);
        switch (unit) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (unit < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", unit);
                out.append(escape);
            } else {
                out.append(byte);
            }
        }
    }
    out.append('"');
}

bool textsEquivalent(const QString &left, const QString &right)
{
    return left == right
        || left.normalized(QString::NormalizationForm_D) == right.normalized(QString::NormalizationForm_D);
}

} // namespace

WorkspaceAdminJSON WorkspaceAdminJSON::boolean(bool value)
{
    return WorkspaceAdminJSON(Payload(value));
}

WorkspaceAdminJSON WorkspaceAdminJSON::number(double value)
{
    return WorkspaceAdminJSON(Payload(value));
}

WorkspaceAdminJSON WorkspaceAdminJSON::string(QString value)
{
    return WorkspaceAdminJSON(Payload(std::move(value)));
}

WorkspaceAdminJSON WorkspaceAdminJSON::array(Elements elements)
{
    return WorkspaceAdminJSON(Payload(std::make_shared<const Elements>(std::move(elements))));
}

WorkspaceAdminJSON WorkspaceAdminJSON::object(const WorkspaceAdminBody &members)
{
    Entries entries;
    entries.reserve(std::size_t(members.size()));
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        entries.emplace_back(it.key(), it.value());
    sortEntriesByKey(entries);
    return WorkspaceAdminJSON(Payload(std::make_shared<const Entries>(std::move(entries))));
}

WorkspaceAdminJSON WorkspaceAdminJSON::parse(const QByteArray &bytes)
{
    const JsonDocument document = parseJson(bytes);
    return decode(document.root());
}

WorkspaceAdminJSON WorkspaceAdminJSON::decode(const JsonValue &value)
{
    return decode(value.node());
}

WorkspaceAdminJSON WorkspaceAdminJSON::decode(const JsonNode &node)
{
    switch (node.kind()) {
    case JsonNode::Kind::Null:
        return {};
    case JsonNode::Kind::Bool:
        return boolean(node.boolean());
    case JsonNode::Kind::Integer:
    case JsonNode::Kind::Unsigned:
    case JsonNode::Kind::Double:
        return number(node.number());
    case JsonNode::Kind::String:
        return string(qStringFromJsonText(node.string()));
    case JsonNode::Kind::Array: {
        Elements elements;
        const std::vector<JsonNode> nodes = node.elements();
        elements.reserve(nodes.size());
        for (const JsonNode &element : nodes)
            elements.push_back(decode(element));
        return WorkspaceAdminJSON(Payload(std::make_shared<const Elements>(std::move(elements))));
    }
    case JsonNode::Kind::Object: {
        // Sorted by UTF-8 bytes, which is Unicode scalar order; of a key sent twice the last.
        const std::vector<JsonMember> members = sortedDistinctMembers(node.members());
        Entries entries;
        entries.reserve(members.size());
        for (const JsonMember &member : members)
            entries.emplace_back(qStringFromJsonText(member.key), decode(member.value));
        return WorkspaceAdminJSON(Payload(std::make_shared<const Entries>(std::move(entries))));
    }
    }
    return {};
}

WorkspaceAdminJSON::Kind WorkspaceAdminJSON::kind() const
{
    switch (m_payload.index()) {
    case 1:
        return Kind::Object;
    case 2:
        return Kind::Array;
    case 3:
        return Kind::String;
    case 4:
        return Kind::Number;
    case 5:
        return Kind::Bool;
    default:
        return Kind::Null;
    }
}

QByteArray WorkspaceAdminJSON::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

QByteArray WorkspaceAdminJSON::encode(const WorkspaceAdminBody &body)
{
    return object(body).toJson();
}

void WorkspaceAdminJSON::write(QByteArray &out) const
{
    switch (kind()) {
    case Kind::Null:
        out.append("null");
        break;
    case Kind::Bool:
        out.append(std::get<bool>(m_payload) ? "true" : "false");
        break;
    case Kind::Number: {
        const double value = std::get<double>(m_payload);
        // JSON has no NaN or infinity.
        out.append(std::isfinite(value) ? numberText(value) : QByteArrayLiteral("null"));
        break;
    }
    case Kind::String:
        writeString(out, std::get<QString>(m_payload));
        break;
    case Kind::Array: {
        out.append('[');
        bool first = true;
        for (const WorkspaceAdminJSON &element : elements()) {
            if (!first)
                out.append(',');
            first = false;
            element.write(out);
        }
        out.append(']');
        break;
    }
    case Kind::Object: {
        out.append('{');
        bool first = true;
        for (const auto &[key, value] : entries()) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, key);
            out.append(':');
            value.write(out);
        }
        out.append('}');
        break;
    }
    }
}

const WorkspaceAdminJSON::Entries &WorkspaceAdminJSON::entries() const
{
    if (const auto *entries = std::get_if<std::shared_ptr<const Entries>>(&m_payload))
        return **entries;
    return noEntries;
}

const WorkspaceAdminJSON::Elements &WorkspaceAdminJSON::elements() const
{
    if (const auto *elements = std::get_if<std::shared_ptr<const Elements>>(&m_payload))
        return **elements;
    return noElements;
}

WorkspaceAdminJSON WorkspaceAdminJSON::lookup(const QString &key) const
{
    const Entries &members = entries();
    const auto found = std::lower_bound(members.begin(), members.end(), key,
                                        [](const Entry &entry, const QString &wanted) { return entry.first < wanted; });
    if (found != members.end() && found->first == key)
        return found->second;
    // Keys outside the Basic Multilingual Plane sort differently in UTF-16: look through them all.
    for (const Entry &entry : members) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

QString WorkspaceAdminJSON::displayText() const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_payload) ? localizedEnglishText("On") : localizedEnglishText("Off");
    case Kind::Number: {
        double value = std::get<double>(m_payload);
        if (std::abs(value) < 0.005)
            value = 0; // no "-0"
        const QLocale locale;
        QString text = locale.toString(value, 'f', 2);
        const QString decimal = locale.decimalPoint();
        const qsizetype point = text.lastIndexOf(decimal);
        if (point >= 0 && std::isfinite(value)) {
            qsizetype end = text.size();
            while (end > point + decimal.size() && text.at(end - 1) == locale.zeroDigit().at(0))
                --end;
            if (end == point + decimal.size())
                end = point;
            text.truncate(end);
        }
        return text;
    }
    case Kind::String:
        return std::get<QString>(m_payload);
    default:
        return {};
    }
}

QString WorkspaceAdminJSON::wireText() const
{
    switch (kind()) {
    case Kind::String:
        return std::get<QString>(m_payload);
    case Kind::Number: {
        const double value = std::get<double>(m_payload);
        return std::isfinite(value) ? QString::fromLatin1(numberText(value)) : QString();
    }
    default:
        return {};
    }
}

bool WorkspaceAdminJSON::isTrue() const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_payload);
    case Kind::Number:
        return std::get<double>(m_payload) == 1;
    case Kind::String:
        return std::get<QString>(m_payload) == QLatin1String("1");
    default:
        return false;
    }
}

QString WorkspaceAdminJSON::id() const
{
    for (const char *key : {"uuid", "user_uuid", "event_uuid"}) {
        QString text = lookup(QLatin1String(key)).wireText();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString WorkspaceAdminJSON::memberDisplayName() const
{
    const QString name = (lookup(QStringLiteral("first_name")).displayText() + QLatin1Char(' ')
                          + lookup(QStringLiteral("last_name")).displayText())
                             .trimmed();
    if (!name.isEmpty())
        return name;
    return lookup(QStringLiteral("email")).displayText();
}

bool WorkspaceAdminJSON::operator==(const WorkspaceAdminJSON &other) const
{
    if (m_payload.index() != other.m_payload.index())
        return false;
    switch (kind()) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return std::get<bool>(m_payload) == std::get<bool>(other.m_payload);
    case Kind::Number:
        return std::get<double>(m_payload) == std::get<double>(other.m_payload);
    case Kind::String:
        return textsEquivalent(std::get<QString>(m_payload), std::get<QString>(other.m_payload));
    case Kind::Array: {
        const auto &left = std::get<std::shared_ptr<const Elements>>(m_payload);
        const auto &right = std::get<std::shared_ptr<const Elements>>(other.m_payload);
        return left == right || *left == *right;
    }
    case Kind::Object: {
        const auto &left = std::get<std::shared_ptr<const Entries>>(m_payload);
        const auto &right = std::get<std::shared_ptr<const Entries>>(other.m_payload);
        if (left == right)
            return true;
        if (left->size() != right->size())
            return false;
        return std::all_of(left->begin(), left->end(), [&right](const Entry &entry) {
            const auto found = std::find_if(right->begin(), right->end(),
                                            [&entry](const Entry &candidate) { return candidate.first == entry.first; });
            return found != right->end() && found->second == entry.second;
        });
    }
    }
    return false;
}

void sortEntriesByKey(WorkspaceAdminJSON::Entries &entries)
{
    std::sort(entries.begin(), entries.end(), [](const WorkspaceAdminJSON::Entry &left, const WorkspaceAdminJSON::Entry &right) {
        const QList<uint> a = left.first.toUcs4();
        const QList<uint> b = right.first.toUcs4();
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    });
}

} // namespace quendel
