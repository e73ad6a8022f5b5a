/*
 * Signs one small package as build 200, shown as 2.0, and checks that the verifier accepts exactly
 * that combination. Each rejection changes a single input, the file, a version, the signature or
 * the key, while the others stay valid, so a failure points at the check that let it through. A
 * second test covers turning the base64 text of a public key into bytes.
 */
#include "platform/updates/updatesignature.h"

#include "updatetestsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendel {
namespace {

TEST(UpdateSignatureTest, AcceptsOnlyTheWholeFileSignedByTheBuiltInKeyAsTheOfferedVersion)
{
    const auto key = test::TestSigningKey::generate();
    const auto otherKey = test::TestSigningKey::generate();
    const QByteArray package = "#!/bin/sh\necho new build\n";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("package"));
    ASSERT_TRUE(test::writeFile(path, package));
    const QString version = QStringLiteral("200");
    const QString display = QStringLiteral("2.0");
    const QString signature = key.signRelease(package, version, display);

    const UpdateSignatureVerifier verifier(key.publicKey);
    EXPECT_TRUE(verifier.verifyRelease(path, version, display, signature));

    QByteArray flipped = package;
    // Turns the 'b' of "/bin" (0x62) into 'c' (0x63); the size stays the same, so only the content
    // can give the change away.
    flipped[3] = char(flipped[3] ^ 0x01);
    const QString flippedPath = folder.filePath(QStringLiteral("flipped"));
    ASSERT_TRUE(test::writeFile(flippedPath, flipped));
    EXPECT_FALSE(verifier.verifyRelease(flippedPath, version, display, signature)) << "one flipped byte";
    EXPECT_FALSE(verifier.verifyRelease(path, QStringLiteral("300"), display, signature)) << "another build";
    EXPECT_FALSE(verifier.verifyRelease(path, version, QStringLiteral("3.0"), signature)) << "another display version";
    // The signature is well formed and covers the very same release message; only the key differs.
    EXPECT_FALSE(verifier.verifyRelease(path, version, display, otherKey.signRelease(package, version, display)))
        << "signed by another key";
    // Signs the raw package bytes instead of the release message, so nothing ties the signature to
    // a version.
    EXPECT_FALSE(verifier.verifyRelease(path, version, display, key.sign(package))) << "the package alone";
    // The first ten bytes are "#!/bin/sh" and its newline; a digest of that beginning must not
    // pass for the whole file.
    EXPECT_FALSE(verifier.verifyRelease(path, version, display, key.signRelease(package.left(10), version, display)))
        << "a signature of a part";
    EXPECT_FALSE(verifier.verifyRelease(path, version, display, QString())) << "no signature";
    EXPECT_FALSE(verifier.verifyRelease(path, version, display, QStringLiteral("not base64!"))) << "garbage";
    EXPECT_FALSE(verifier.verifyRelease(folder.filePath(QStringLiteral("missing")), version, display, signature));
    EXPECT_FALSE(UpdateSignatureVerifier(QByteArray()).verifyRelease(path, version, display, signature)) << "no key built in";
}

TEST(UpdateSignatureTest, DecodesOnlyWholeKeys)
{
    const auto key = test::TestSigningKey::generate();
    EXPECT_EQ(UpdateSignatureVerifier::decodeKey(QString::fromLatin1(key.publicKey.toBase64())), key.publicKey);
    EXPECT_TRUE(UpdateSignatureVerifier::decodeKey(QString()).isEmpty());
    // Sixteen bytes are valid base64 but half of an Ed25519 public key's 32, so the length alone
    // must lead to the empty result.
    EXPECT_TRUE(UpdateSignatureVerifier::decodeKey(QString::fromLatin1(key.publicKey.left(16).toBase64())).isEmpty());
}

} // namespace
} // namespace quendel
