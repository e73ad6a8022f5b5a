/*
 * Builds, reads, compares and writes untyped JSON values, each held as a variant with its
 * containers behind shared pointers. Replies come in through `parse`, which goes down the `decode`
 * overloads to the one that builds containers; request bodies come in through `object` and leave
 * as text through `toJson`. Decoding, writing, comparing and destroying each work from an explicit
 * list, so the call stack does not grow with the nesting. Object members are kept in Unicode
 * scalar order, on which the binary search in `lookup` relies, and `id` and `memberDisplayName`
 * read their fields through that search.
 */
#include "workspaceadmin/workspaceadminjson.h"

#include "api/json/jsondecodingerror.h"
#include "api/json/jsonparser.h"
#include "api/json/jsonvalue.h"
#include "core/localizedtext.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace quendel {

namespace {

// `entries()` and `elements()` return references, so a value of another kind needs an empty
// container that outlives the call.
const WorkspaceAdminJSON::Entries noEntries;
const WorkspaceAdminJSON::Elements noElements;

// The finite check is needed because `trunc` returns infinity unchanged, which would otherwise
// pass as integral.
bool isIntegral(double value)
{
    return std::isfinite(value) && std::trunc(value) == value;
}

// Integral values in plain decimal ("1712345678901", not "1.712345678901e12"), others shortest.
QByteArray numberText(double value)
{
    // The largest double has 309 digits in fixed form, so 400 bytes hold it with its sign and the
    // result needs no error check.
    char buffer[400];
    const auto format = isIntegral(value) ? std::chars_format::fixed : std::chars_format::general;
    // Negative zero compares equal to 0 and is replaced here, so it is written "0" and not "-0".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value, format);
    return QByteArray(buffer, int(result.ptr - buffer));
}

// Appends `text` as a quoted JSON string. It works on UTF-8 bytes: characters outside ASCII are
// passed through as they are, not escaped.
void writeString(QByteArray &out, const QString &text)
{
    out.append('"');
    for (const char byte : text.toUtf8()) {
        // Where `char` is signed, the bytes of a multi-byte character are negative and would fall
        // under the `< 0x20` test below; the unsigned value keeps them out.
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

// Treats different spellings of the same character as equal, such as U+00E9 and "e" followed by
// U+0301. Identical texts are settled first, without normalizing.
bool textsEquivalent(const QString &left, const QString &right)
{
    return left == right
        || left.normalized(QString::NormalizationForm_D) == right.normalized(QString::NormalizationForm_D);
}

} // namespace

// The parameter is taken by value, so this one operator serves copy and move assignment, and
// assigning a value to itself is harmless.
WorkspaceAdminJSON &WorkspaceAdminJSON::operator=(WorkspaceAdminJSON other) noexcept
{
    // The value held before goes with `other`, through the destructor below.
    std::swap(m_payload, other.m_payload);
    return *this;
}

WorkspaceAdminJSON::~WorkspaceAdminJSON()
{
    // Scalars, and containers that another value still shares, need no taking apart: the ordinary
    // release of the payload frees the text or lowers the count.
    if (!ownsContainerAlone())
        return;
    // The containers to take apart: before one goes, its children that own containers alone hand them
    // over to this list, so that destroying it destroys nothing nested.
    std::vector<Payload> dying;
    dying.push_back(std::move(m_payload));
    while (!dying.empty()) {
        // Moved out before any child is handed over, because `push_back` may reallocate the list.
        // The container itself is freed at the end of this round, when its handed-over children
        // are already null.
        const Payload payload = std::move(dying.back());
        dying.pop_back();
        const auto handOver = [&dying](WorkspaceAdminJSON &child) {
            // A child sharing its container with a value elsewhere stays in place; destroying it
            // only lowers the count.
            if (child.ownsContainerAlone())
                dying.push_back(std::exchange(child.m_payload, {}));
        };
        if (const auto *elements = std::get_if<std::shared_ptr<Elements>>(&payload)) {
            for (WorkspaceAdminJSON &element : **elements)
                handOver(element);
        } else if (const auto *entries = std::get_if<std::shared_ptr<Entries>>(&payload)) {
            for (Entry &entry : **entries)
                handOver(entry.second);
        }
    }
}

// A null pointer has a use count of 0, so it does not count as owned and the destructor never
// dereferences it.
bool WorkspaceAdminJSON::ownsContainerAlone() const
{
    if (const auto *elements = std::get_if<std::shared_ptr<Elements>>(&m_payload))
        return elements->use_count() == 1;
    if (const auto *entries = std::get_if<std::shared_ptr<Entries>>(&m_payload))
        return entries->use_count() == 1;
    return false;
}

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
    return WorkspaceAdminJSON(Payload(std::make_shared<Elements>(std::move(elements))));
}

WorkspaceAdminJSON WorkspaceAdminJSON::object(const WorkspaceAdminBody &members)
{
    Entries entries;
    entries.reserve(std::size_t(members.size()));
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        entries.emplace_back(it.key(), it.value());
    // `QMap` iterates in `QString` order, which compares UTF-16 units. That differs from scalar
    // order once a key has a character beyond U+FFFF, so the entries are sorted again.
    sortEntriesByKey(entries);
    return WorkspaceAdminJSON(Payload(std::make_shared<Entries>(std::move(entries))));
}

WorkspaceAdminJSON WorkspaceAdminJSON::parse(const QByteArray &bytes)
{
    const JsonDocument document = parseJson(bytes);
    return decode(document.root());
}

// Leaves both limits at their defaults, so nothing is cut off.
WorkspaceAdminJSON WorkspaceAdminJSON::decode(const JsonValue &value)
{
    return decode(value.node());
}

// Scalars are returned from the switch. A container goes to the loop below, which calls this
// function again for scalar children only, so the recursion is one level deep.
WorkspaceAdminJSON WorkspaceAdminJSON::decode(const JsonNode &node, std::size_t listedLimit, std::size_t entryLimit)
{
    switch (node.kind()) {
    case JsonNode::Kind::Null:
        return {};
    case JsonNode::Kind::Bool:
        return boolean(node.boolean());
    case JsonNode::Kind::Integer:
    case JsonNode::Kind::Unsigned:
    case JsonNode::Kind::Double:
        // Integers are stored as doubles too, which hold them exactly up to 2^53.
        return number(node.number());
    case JsonNode::Kind::String:
        return string(qStringFromJsonText(node.string()));
    case JsonNode::Kind::Array:
    case JsonNode::Kind::Object:
        break;
    }

    // Containers are built one level at a time from a list of those still open: nesting never recurses.
    struct OpenContainer {
        OpenContainer(const JsonNode &node, std::size_t limit) : isObject(node.kind() == JsonNode::Kind::Object)
        {
            if (isObject) {
                // The first members as sent, so a huge object costs no more than its limit; then sorted by
                // UTF-8 bytes, which is Unicode scalar order, and of a key sent twice the last.
                std::vector<JsonMember> sent;
                // The limit counts members as sent, repeats included: with a limit of 3, the keys
                // a, a, b, c give the two entries a and b.
                node.forEachMember([&sent, limit](std::string_view key, const JsonNode &value) {
                    if (sent.size() == limit)
                        return false;
                    sent.push_back({key, value, sent.size()});
                    return true;
                });
                members = sortedDistinctMembers(std::move(sent));
                entries.reserve(members.size());
            } else {
                nodes = node.elements();
                // Cut before any element is decoded, so the dropped ones are not built.
                if (nodes.size() > limit)
                    nodes.resize(limit);
                elements.reserve(nodes.size());
            }
        }
        std::size_t size() const { return isObject ? members.size() : nodes.size(); }
        const JsonNode &child(std::size_t index) const { return isObject ? members[index].value : nodes[index]; }
        // Children must be added in index order, each once: the count of entries so far selects
        // the key that belongs to `value`.
        void add(WorkspaceAdminJSON value)
        {
            if (isObject)
                entries.emplace_back(qStringFromJsonText(members[entries.size()].key), std::move(value));
            else
                elements.push_back(std::move(value));
        }
        std::size_t added() const { return isObject ? entries.size() : elements.size(); }
        // Moves the collected children out, so it may be called only once. The entries need no
        // sorting here, as `members` was already in order.
        WorkspaceAdminJSON built()
        {
            if (isObject)
                return WorkspaceAdminJSON(Payload(std::make_shared<Entries>(std::move(entries))));
            return WorkspaceAdminJSON(Payload(std::make_shared<Elements>(std::move(elements))));
        }

        bool isObject;
        std::vector<JsonMember> members;
        std::vector<JsonNode> nodes;
        Entries entries;
        Elements elements;
    };
    const auto open = [listedLimit, entryLimit](std::vector<OpenContainer> &containers, const JsonNode &container) {
        // Counts the containers open at this moment, the root included: the 1024th level is
        // accepted and the 1025th throws. A scalar inside the deepest container adds no level.
        if (containers.size() == deepestNesting)
            throw JsonDecodingError(QString(), QStringLiteral("The given data was nested deeper than %1 levels.")
                                                   .arg(deepestNesting));
        // Exactly one open container means that the new one is a direct child of the root. In
        // {"items": [[1]]} the outer array gets `listedLimit` and the inner one `entryLimit`; a
        // root array gets `entryLimit` as well.
        const bool listed = containers.size() == 1 && containers.front().isObject && container.kind() == JsonNode::Kind::Array;
        containers.emplace_back(container, listed ? listedLimit : entryLimit);
    };

    std::vector<OpenContainer> containers;
    open(containers, node);
    for (;;) {
        OpenContainer &innermost = containers.back();
        // Also true at once for an empty container. For {"a": [1]}, the root and the array are
        // opened, 1 is added, the array is built and added to the root, and then the root is built
        // and returned.
        if (innermost.added() == innermost.size()) {
            WorkspaceAdminJSON built = innermost.built();
            // `innermost` is invalid from here on. The parent is now last in the list and takes
            // the finished value.
            containers.pop_back();
            if (containers.empty())
                return built;
            containers.back().add(std::move(built));
            continue;
        }
        const JsonNode &child = innermost.child(innermost.added());
        // `open` may reallocate the list and so invalidate `innermost`, which is fetched again at
        // the start of the next round.
        if (child.kind() == JsonNode::Kind::Array || child.kind() == JsonNode::Kind::Object)
            open(containers, child);
        else
            innermost.add(decode(child));
    }
}

WorkspaceAdminJSON::Kind WorkspaceAdminJSON::kind() const
{
    // The numbers are the positions of the alternatives in `Payload`; changing their order there
    // means changing this switch too.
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

// Each outer round writes one scalar or one opening bracket; the inner loop then closes finished
// containers until it finds the next child. {"a":[1,2]} is written as the brace and key, the
// bracket, 1, the comma and 2, then both closing brackets.
QByteArray WorkspaceAdminJSON::toJson() const
{
    // The containers being written, each with the index of its next child: nesting never recurses.
    std::vector<std::pair<const WorkspaceAdminJSON *, std::size_t>> open;
    QByteArray out;
    const WorkspaceAdminJSON *value = this;
    while (value) {
        if (value->isObject() || value->isArray()) {
            out.append(value->isObject() ? '{' : '[');
            open.emplace_back(value, 0);
        } else {
            value->writeScalar(out);
        }
        // Stays null when the last open container has been closed or the root was a scalar, which
        // ends the outer loop.
        value = nullptr;
        while (!open.empty() && !value) {
            auto &[container, next] = open.back();
            const std::size_t size = container->isObject() ? container->entries().size() : container->elements().size();
            if (next == size) {
                out.append(container->isObject() ? '}' : ']');
                open.pop_back();
                continue;
            }
            if (next > 0)
                out.append(',');
            if (container->isObject()) {
                const Entry &entry = container->entries()[next];
                writeString(out, entry.first);
                out.append(':');
                value = &entry.second;
            } else {
                value = &container->elements()[next];
            }
            // Advanced before the child is written, so that the parent resumes at the following
            // child once this one is closed.
            ++next;
        }
    }
    return out;
}

QByteArray WorkspaceAdminJSON::encode(const WorkspaceAdminBody &body)
{
    return object(body).toJson();
}

void WorkspaceAdminJSON::writeScalar(QByteArray &out) const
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
    // `toJson` writes containers itself and calls this for the other kinds only.
    case Kind::Array:
    case Kind::Object:
        break;
    }
}

// The reference is good only while this value, or a copy sharing its container, is alive and not
// reassigned.
const WorkspaceAdminJSON::Entries &WorkspaceAdminJSON::entries() const
{
    if (const auto *entries = std::get_if<std::shared_ptr<Entries>>(&m_payload); entries && *entries)
        return **entries;
    return noEntries;
}

const WorkspaceAdminJSON::Elements &WorkspaceAdminJSON::elements() const
{
    if (const auto *elements = std::get_if<std::shared_ptr<Elements>>(&m_payload); elements && *elements)
        return **elements;
    return noElements;
}

WorkspaceAdminJSON WorkspaceAdminJSON::lookup(const QString &key) const
{
    const Entries &members = entries();
    // `QString` compares UTF-16 units while the entries are in scalar order, so the search can
    // miss a key: U+1F600 sorts before U+FF5E in UTF-16 but after it here. A hit is confirmed by
    // equality, so it is right in either case.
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
        // Two fraction digits are asked for, then the zeros are trimmed: 2.50 becomes "2.5" and
        // 3.00 becomes "3".
        QString text = locale.toString(value, 'f', 2);
        const QString decimal = locale.decimalPoint();
        const qsizetype point = text.lastIndexOf(decimal);
        if (point >= 0 && std::isfinite(value)) {
            qsizetype end = text.size();
            // Compares with the locale's own zero, as not every locale writes ASCII digits. The
            // loop stops at the decimal separator, so the zeros of 100 are kept.
            while (end > point + decimal.size() && text.at(end - 1) == locale.zeroDigit().at(0))
                --end;
            // No fraction digit is left, so the separator goes too.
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
        // NaN and infinity have no JSON form and give an empty text.
        return std::isfinite(value) ? QString::fromLatin1(numberText(value)) : QString();
    }
    default:
        return {};
    }
}

// The match is exact: the number 2 and the string "true" both give false.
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
    // The order is the precedence. An empty "uuid" counts as missing and the next key is tried; a
    // numeric one is accepted, 42 giving "42".
    for (const char *key : {"uuid", "user_uuid", "event_uuid"}) {
        QString text = lookup(QLatin1String(key)).wireText();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString WorkspaceAdminJSON::memberDisplayName() const
{
    // Trimming removes the joining space when a name is missing: " Ng" becomes "Ng", and two
    // missing names leave "", which leads to the e-mail.
    const QString name = (lookup(QStringLiteral("first_name")).displayText() + QLatin1Char(' ')
                          + lookup(QStringLiteral("last_name")).displayText())
                             .trimmed();
    if (!name.isEmpty())
        return name;
    return lookup(QStringLiteral("email")).displayText();
}

bool WorkspaceAdminJSON::operator==(const WorkspaceAdminJSON &other) const
{
    // Pairs of values still to compare, in a list: nesting never recurses.
    std::vector<std::pair<const WorkspaceAdminJSON *, const WorkspaceAdminJSON *>> pending{{this, &other}};
    while (!pending.empty()) {
        // Copied out before the pop, since `equalsShallowly` appends to the same list.
        const auto [left, right] = pending.back();
        pending.pop_back();
        if (!left->equalsShallowly(*right, pending))
            return false;
    }
    return true;
}

// True means only that no difference was found at this level; the caller must still work through
// the pairs added to `pending`.
bool WorkspaceAdminJSON::equalsShallowly(
    const WorkspaceAdminJSON &other, std::vector<std::pair<const WorkspaceAdminJSON *, const WorkspaceAdminJSON *>> &pending) const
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
        // A shared container is equal without a look inside. This also makes an array holding NaN
        // equal to its own copy, though NaN alone equals nothing.
        if (std::get<std::shared_ptr<Elements>>(m_payload) == std::get<std::shared_ptr<Elements>>(other.m_payload))
            return true;
        const Elements &left = elements();
        const Elements &right = other.elements();
        if (left.size() != right.size())
            return false;
        for (std::size_t index = 0; index < left.size(); ++index)
            pending.emplace_back(&left[index], &right[index]);
        return true;
    }
    case Kind::Object: {
        if (std::get<std::shared_ptr<Entries>>(m_payload) == std::get<std::shared_ptr<Entries>>(other.m_payload))
            return true;
        const Entries &left = entries();
        const Entries &right = other.entries();
        if (left.size() != right.size())
            return false;
        // Sizes match and each key occurs once, so finding every left key on the right is enough.
        // Keys must match exactly, unlike string values, which go through `textsEquivalent`.
        for (const Entry &entry : left) {
            const auto found = std::find_if(right.begin(), right.end(),
                                            [&entry](const Entry &candidate) { return candidate.first == entry.first; });
            if (found == right.end())
                return false;
            pending.emplace_back(&entry.second, &found->second);
        }
        return true;
    }
    }
    return false;
}

// Compares whole code points, so U+FF5E comes before U+1F600. The sort is not stable, so the order
// of entries with the same key would be unspecified.
void sortEntriesByKey(WorkspaceAdminJSON::Entries &entries)
{
    std::sort(entries.begin(), entries.end(), [](const WorkspaceAdminJSON::Entry &left, const WorkspaceAdminJSON::Entry &right) {
        const QList<uint> a = left.first.toUcs4();
        const QList<uint> b = right.first.toUcs4();
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    });
}

} // namespace quendel
