#include "platform/updates/updatesignature.h"

#include <QFile>
#include <sodium.h>

namespace quendel {

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

UpdateSignatureVerifier::UpdateSignatureVerifier(QByteArray publicKey)
    : m_publicKey(std::move(publicKey))
{
}

QByteArray UpdateSignatureVerifier::decodeKey(const QString &base64)
{
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != publicKeySize)
        return {};
    return decoded.decoded;
}

bool UpdateSignatureVerifier::verifyFile(const QString &path, const QString &base64Signature) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() == 0)
        return verifyBytes(reinterpret_cast<const unsigned char *>(""), 0, base64Signature);
    // Mapped rather than read, so a large package is not copied into memory.
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return false;
    return verifyBytes(mapped, file.size(), base64Signature);
}

bool UpdateSignatureVerifier::verify(const QByteArray &message, const QString &base64Signature) const
{
    return verifyBytes(reinterpret_cast<const unsigned char *>(message.constData()), message.size(), base64Signature);
}

bool UpdateSignatureVerifier::verifyBytes(const unsigned char *message, qint64 size, const QString &base64Signature) const
{
    if (!hasKey() || !sodiumReady())
        return false;
    const auto signature = QByteArray::fromBase64Encoding(base64Signature.trimmed().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.decoded.constData()), message,
                                       quint64(size), reinterpret_cast<const unsigned char *>(m_publicKey.constData()))
        == 0;
}

} // namespace quendel
