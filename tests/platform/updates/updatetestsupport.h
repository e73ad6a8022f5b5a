#pragma once

#include <QByteArray>
#include <QString>

namespace quendel::test {

/// An Ed25519 key pair made for one test run, standing in for the release key.
struct TestSigningKey {
    QByteArray publicKey;
    QByteArray secretKey;

    static TestSigningKey generate();
    /// The base64 detached signature of `message`.
    QString sign(const QByteArray &message) const;
    /// The signature the feed carries for `package` released as `version` (`display`).
    QString signRelease(const QByteArray &package, const QString &version, const QString &display) const;
};

/// Fields of one feed item; empty texts are left out of the XML.
struct FeedItem {
    QString display;
    QString build;
    QString url;
    QString signature;
    QString length;
    /// Written into the item as it stands (further elements of the feed's namespace "q:").
    QString extra;
    QString enclosureAttributes;
};

/// Writes `bytes` to a new or emptied file at `path`; false when it cannot.
[[nodiscard]] bool writeFile(const QString &path, const QByteArray &bytes);

/// An update feed holding `items` in order, with the feed's namespace bound to "q".
QByteArray feedWith(const QList<FeedItem> &items);

} // namespace quendel::test
