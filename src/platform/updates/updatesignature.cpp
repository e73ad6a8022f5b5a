#include "platform/updates/updatesignature.h"

#include <QCryptographicHash>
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

QByteArray UpdateSignatureVerifier::releaseMessage(const QString &version, const QString &displayVersion,
                                                   const QByteArray &packageDigest)
{
    return "quendel-update\n" + version.toUtf8() + '\n' + displayVersion.toUtf8() + '\n' + packageDigest.toHex() + '\n';
}

bool UpdateSignatureVerifier::verifyRelease(const QString &path, const QString &version, const QString &displayVersion,
                                            const QString &base64Signature) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash digest(QCryptographicHash::Sha512);
    if (!digest.addData(&file))
        return false;
    return verify(releaseMessage(version, displayVersion, digest.result()), base64Signature);
}

bool UpdateSignatureVerifier::verify(const QByteArray &message, const QString &base64Signature) const
{
    if (!hasKey() || !sodiumReady())
        return false;
    const auto signature = QByteArray::fromBase64Encoding(base64Signature.trimmed().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.decoded.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       quint64(message.size()),
                                       reinterpret_cast<const unsigned char *>(m_publicKey.constData()))
        == 0;
}

} // namespace quendel
