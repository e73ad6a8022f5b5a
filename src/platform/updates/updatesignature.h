#pragma once

#include <QByteArray>
#include <QString>

namespace quendel {

/// Checks Ed25519 signatures of update packages against one public key, which the build fixes
/// (a key offered by a feed is never used).
class UpdateSignatureVerifier {
public:
    /// `publicKey` is the raw 32-byte key; any other length makes every check fail.
    explicit UpdateSignatureVerifier(QByteArray publicKey);

    /// The key from its base64 text ("" when the text is not a key).
    static QByteArray decodeKey(const QString &base64);

    bool hasKey() const { return m_publicKey.size() == publicKeySize; }
    /// True only when `base64Signature` is a valid signature of the whole file at `path`.
    bool verifyFile(const QString &path, const QString &base64Signature) const;
    bool verify(const QByteArray &message, const QString &base64Signature) const;

    static constexpr qsizetype publicKeySize = 32;

private:
    bool verifyBytes(const unsigned char *message, qint64 size, const QString &base64Signature) const;

    QByteArray m_publicKey;
};

} // namespace quendel
