#pragma once

#include <QString>

namespace quendel {

/// `byteCount` bytes from the system's secure generator in base64url without padding. Throws
/// `AuthError` RandomGenerationFailed when the generator fails.
QString makePKCERandomString(int byteCount);

/// The S256 code challenge of `verifier`: base64url, without padding, of its SHA-256 digest.
QString makePKCECodeChallenge(const QString &verifier);

} // namespace quendel
