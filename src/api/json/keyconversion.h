#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quendel {

/// How a JSON object reader matches wire keys to a record's key strings.
enum class KeyDecoding {
    /// Each wire key is converted from snake_case before it is compared ("created_at" fills "createdAt").
    FromSnakeCase,
    /// Wire keys are compared exactly as sent (JSON text read without conversion, and maps).
    Exact,
};

/// How a JSON object writer spells a record's key strings on the wire.
enum class KeyEncoding {
    /// "workspaceUUID" is written "workspace_uuid".
    ToSnakeCase,
    /// The key string is written as given.
    Exact,
};

/// The wire key as the decoder sees it: leading and trailing underscores kept, the rest split at runs of
/// underscores; a single piece stays unchanged, else the first piece is lower-cased and every later piece
/// capitalised ("CREATED_AT" gives "createdAt", "_a_b_" gives "_aB_").
QString convertFromSnakeCase(const QString &wireKey);
std::string convertFromSnakeCase(std::string_view wireKey);

/// The key string as the encoder writes it: a new word at each upper-case letter, upper-case runs kept
/// together (their last letter starts the next word when a lower-case letter follows), words lower-cased
/// and joined with underscores ("workspaceUUID" gives "workspace_uuid").
QString convertToSnakeCase(const QString &keyString);
std::string convertToSnakeCase(std::string_view keyString);

/// True when `wireKey`, converted from snake_case, equals `keyString` exactly. Allocates nothing for
/// ASCII keys, since every field lookup of a converting reader goes through it.
bool wireKeyMatches(std::string_view wireKey, std::string_view keyString);

} // namespace quendel
