#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace quendel {

class JsonNode;
class JsonValue;
class WorkspaceAdminJSON;

/// A request body of the administration: keys exactly as the service spells them.
using WorkspaceAdminBody = QMap<QString, WorkspaceAdminJSON>;

/// One untyped JSON value of the administration's replies and request bodies. Immutable; objects
/// and arrays share their payload between copies, and a copy compares equal to its source without
/// its contents being looked at. Object keys are kept exactly as sent (no case conversion).
class WorkspaceAdminJSON {
public:
    enum class Kind { Object, Array, String, Number, Bool, Null };
    using Entry = std::pair<QString, WorkspaceAdminJSON>;
    /// An object's members, sorted by key, each key once.
    using Entries = std::vector<Entry>;
    using Elements = std::vector<WorkspaceAdminJSON>;

    WorkspaceAdminJSON() = default;
    WorkspaceAdminJSON(const WorkspaceAdminJSON &other) = default;
    WorkspaceAdminJSON(WorkspaceAdminJSON &&other) noexcept : m_payload(std::exchange(other.m_payload, {})) {}
    WorkspaceAdminJSON &operator=(WorkspaceAdminJSON other) noexcept;
    /// Takes nested containers apart level by level: a value nested deeply never recurses.
    ~WorkspaceAdminJSON();

    static WorkspaceAdminJSON null() { return {}; }
    static WorkspaceAdminJSON boolean(bool value);
    static WorkspaceAdminJSON number(double value);
    static WorkspaceAdminJSON string(QString value);
    static WorkspaceAdminJSON array(Elements elements);
    static WorkspaceAdminJSON object(const WorkspaceAdminBody &members);

    /// How deep a decoded value may nest: a reply nested deeper fails to decode.
    static constexpr std::size_t deepestNesting = 1024;

    /// Any JSON value of a reply; a body that is not JSON, or nested deeper than `deepestNesting`
    /// levels, throws `JsonDecodingError`.
    static WorkspaceAdminJSON parse(const QByteArray &bytes);
    /// For the API client's generic request: the value exactly as sent, keys unconverted.
    static WorkspaceAdminJSON decode(const JsonValue &value);
    /// `listedLimit` caps the lists directly inside a root object (a listing's page of entries) at
    /// their first `listedLimit` elements, and `entryLimit` every other array and object at its first
    /// `entryLimit` elements or members as sent; the rest of a longer one is never decoded.
    static WorkspaceAdminJSON decode(const JsonNode &node, std::size_t listedLimit = SIZE_MAX,
                                     std::size_t entryLimit = SIZE_MAX);
    /// A success without a body (204 No Content) reads as null.
    static WorkspaceAdminJSON fromEmptySuccessBody() { return {}; }

    /// The JSON text; an integral number is written without a fraction ("1", not "1.0").
    QByteArray toJson() const;
    static QByteArray encode(const WorkspaceAdminBody &body);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }

    /// The value under `key` of an object; null for anything else and for a missing key.
    WorkspaceAdminJSON lookup(const QString &key) const;
    /// The members of an object (sorted by key), else none.
    const Entries &entries() const;
    /// The elements of an array, else none.
    const Elements &elements() const;

    /// Text for the user: "On"/"Off", a number in the current locale (at most two fraction digits,
    /// trailing zeros dropped), a string as it is; "" for objects, arrays and null. Read at each
    /// call, so it follows a change of locale.
    QString displayText() const;
    /// Text for the service: a string unchanged, an integral number in plain decimal, any other
    /// number in its shortest C-locale form; "" for every other kind.
    QString wireText() const;
    /// True for true, the number 1 and the string "1" only.
    bool isTrue() const;
    /// The identity of a list item: the first non-empty wire text of "uuid", "user_uuid" and
    /// "event_uuid"; "" when none (such an item gets no request and no action).
    QString id() const;
    /// "first_name last_name" trimmed, else the e-mail, else "".
    QString memberDisplayName() const;

    /// Same kind and equal contents; texts are compared in canonical decomposition, numbers as
    /// doubles (NaN equals nothing, 0 equals -0).
    bool operator==(const WorkspaceAdminJSON &other) const;
    bool operator!=(const WorkspaceAdminJSON &other) const { return !(*this == other); }

private:
    // Containers are never changed once built; only the last owner takes them apart when they go.
    using Payload = std::variant<std::monostate, std::shared_ptr<Entries>, std::shared_ptr<Elements>, QString, double,
                                 bool>;
    explicit WorkspaceAdminJSON(Payload payload) : m_payload(std::move(payload)) {}

    /// A container's payload when this value is its only owner.
    bool ownsContainerAlone() const;
    void writeScalar(QByteArray &out) const;
    /// Equal kinds and scalars; for containers, equal sizes and keys, the pairs of children still to
    /// compare added to `pending`.
    bool equalsShallowly(const WorkspaceAdminJSON &other,
                         std::vector<std::pair<const WorkspaceAdminJSON *, const WorkspaceAdminJSON *>> &pending) const;

    Payload m_payload;
};

/// Sorts entries taken from one object into ascending key order (Unicode scalar order).
void sortEntriesByKey(WorkspaceAdminJSON::Entries &entries);

} // namespace quendel
