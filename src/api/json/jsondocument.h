#pragma once

#include "api/json/jsonnode.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quendel {

/// A parsed reply body: any JSON value, top-level scalars and arrays included. Views into it
/// (`JsonNode`, `JsonValue` …) stay valid while it lives, also when it is moved.
class JsonDocument {
public:
    /// Throws `JsonDecodingError` when `bytes` are not JSON (empty, truncated, invalid UTF-8 …).
    static JsonDocument parse(const QByteArray &bytes);

    JsonDocument(JsonDocument &&) noexcept;
    JsonDocument &operator=(JsonDocument &&) noexcept;
    ~JsonDocument();

    JsonNode root() const;
    /// A number no other parse in this process has: views of this parse are told apart by it.
    std::uint64_t generation() const;

    /// The JSON text of the value reached from the root by `ordinals` (at each level the position of the
    /// member or element), exactly as it stands in the parsed bytes.
    std::string_view rawText(const std::vector<std::size_t> &ordinals) const;

    struct Parsed;

private:
    explicit JsonDocument(std::unique_ptr<Parsed> parsed);

    std::unique_ptr<Parsed> m_parsed;
};

} // namespace quendel
