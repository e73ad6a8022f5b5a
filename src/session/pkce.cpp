/*
 * Makes the two strings of a PKCE exchange, a random one and the SHA-256 challenge of a verifier,
 * both as base64url text that fits in a URL unescaped.
 */
#include "session/pkce.h"

#include "session/autherror.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <sys/random.h>

namespace quendel {

namespace {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString makePKCERandomString(int byteCount)
{
    // getrandom() reports failure, where QRandomGenerator::system() would silently fall back.
    QByteArray bytes(byteCount, Qt::Uninitialized);
    // `getrandom()` may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // resumes at `filled` until the uninitialized buffer is full.
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, size_t(bytes.size() - filled), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw AuthError(AuthError::Kind::RandomGenerationFailed);
        }
        filled += got;
    }
    return base64Url(bytes);
}

QString makePKCECodeChallenge(const QString &verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

} // namespace quendel
