/*
 * Makes the signed packages and feeds that update tests work on. A generated key pair signs either
 * raw bytes or a release, where the package is first reduced to its SHA-512 digest and then joined
 * with both versions. The feed builder turns plain field structs into RSS text, leaving out most
 * empty fields so that tests can produce incomplete items.
 */
#include "updatetestsupport.h"

#include "platform/updates/appcastitem.h"
#include "platform/updates/updatesignature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <sodium.h>

namespace quendel::test {

TestSigningKey TestSigningKey::generate()
{
    // sodium_init() returns 1 when the library is already initialised, so calling this for several
    // keys is fine; only a negative result is a failure.
    if (sodium_init() < 0)
        qFatal("libsodium could not start");
    TestSigningKey key;
    // libsodium writes straight into these buffers, so both need their full size before the call.
    key.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    key.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(key.publicKey.data()),
                        reinterpret_cast<unsigned char *>(key.secretKey.data()));
    return key;
}

QString TestSigningKey::sign(const QByteArray &message) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The length output may be null because a detached Ed25519 signature always fills
    // crypto_sign_BYTES, 64 bytes or 88 base64 characters.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return QString::fromLatin1(signature.toBase64());
}

QString TestSigningKey::signRelease(const QByteArray &package, const QString &version, const QString &display) const
{
    // The message is built by the verifier's own function, so signing and checking share one
    // layout.
    return sign(UpdateSignatureVerifier::releaseMessage(version, display,
                                                       QCryptographicHash::hash(package, QCryptographicHash::Sha512)));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Comparing the count with the size also turns a short write into false, not just an error's
    // -1.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray feedWith(const QList<FeedItem> &items)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:q=\"")
        + appcastNamespace + QStringLiteral("\">\n<channel>\n<title>Quendel</title>\n");
    for (const auto &item : items) {
        // The title is written even for an empty display version, unlike the elements below.
        xml += QStringLiteral("<item>\n<title>Quendel ") + item.display + QStringLiteral("</title>\n");
        if (!item.build.isEmpty())
            xml += QStringLiteral("<q:version>") + item.build + QStringLiteral("</q:version>\n");
        if (!item.display.isEmpty())
            xml += QStringLiteral("<q:shortVersion>") + item.display + QStringLiteral("</q:shortVersion>\n");
        xml += item.extra;
        // Without a URL there is no enclosure at all, so length, signature and extra attributes
        // are dropped with it.
        if (!item.url.isEmpty()) {
            // Escaped because an '&' in a query would break the XML; the other fields go in
            // unescaped and must already be valid there.
            xml += QStringLiteral("<enclosure url=\"") + item.url.toHtmlEscaped() + QStringLiteral("\"");
            if (!item.length.isEmpty())
                xml += QStringLiteral(" length=\"") + item.length + QStringLiteral("\"");
            if (!item.signature.isEmpty())
                xml += QStringLiteral(" q:signature=\"") + item.signature + QStringLiteral("\"");
            xml += QLatin1Char(' ') + item.enclosureAttributes + QStringLiteral(" type=\"application/octet-stream\"/>\n");
        }
        xml += QStringLiteral("</item>\n");
    }
    xml += QStringLiteral("</channel>\n</rss>\n");
    return xml.toUtf8();
}

} // namespace quendel::test
