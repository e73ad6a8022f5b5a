#pragma once

#include <QByteArray>
#include <QString>

namespace quendel {

/// Checks Ed25519 signatures of update packages against one public key, which the build fixes
/// (a key offered by a feed is never used). A release is signed together with its version, so a
/// feed cannot offer an older signed package under a newer version.
class UpdateSignatureVerifier {
public:
    /// `publicKey` is the raw 32-byte key; any other length makes every check fail.
    explicit UpdateSignatureVerifier(QByteArray publicKey);

    /// The key from its base64 text ("" when the text is not a key).
    static QByteArray decodeKey(const QString &base64);

    bool hasKey() const { return m_publicKey.size() == publicKeySize; }
    /// What a release's signature covers: the lines "quendel-update", the build version, the display
    /// version and the package's SHA-512 in lower-case hexadecimal, each ended by a line feed.
    static QByteArray releaseMessage(const QString &version, const QString &displayVersion,
                                     const QByteArray &packageDigest);
    /// True only when `base64Signature` signs the whole file at `path` as the release `version`
    /// (`displayVersion`).
    bool verifyRelease(const QString &path, const QString &version, const QString &displayVersion,
                       const QString &base64Signature) const;
    bool verify(const QByteArray &message, const QString &base64Signature) const;

    static constexpr qsizetype publicKeySize = 32;

private:
    QByteArray m_publicKey;
};

} // namespace quendel
