#include "platform/updates/updatesignature.h"

#include "updatetestsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendel {
namespace {

TEST(UpdateSignatureTest, AcceptsOnlyTheWholeFileSignedByTheBuiltInKey)
{
    const auto key = test::TestSigningKey::generate();
    const auto otherKey = test::TestSigningKey::generate();
    const QByteArray package = "#!/bin/sh\necho new build\n";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("package"));
    ASSERT_TRUE(test::writeFile(path, package));

    const UpdateSignatureVerifier verifier(key.publicKey);
    EXPECT_TRUE(verifier.verifyFile(path, key.sign(package)));

    QByteArray flipped = package;
    flipped[3] = char(flipped[3] ^ 0x01);
    EXPECT_FALSE(verifier.verify(flipped, key.sign(package))) << "one flipped byte";
    EXPECT_FALSE(verifier.verifyFile(path, otherKey.sign(package))) << "signed by another key";
    EXPECT_FALSE(verifier.verifyFile(path, key.sign(package.left(10)))) << "a signature of a part";
    EXPECT_FALSE(verifier.verifyFile(path, QString())) << "no signature";
    EXPECT_FALSE(verifier.verifyFile(path, QStringLiteral("not base64!"))) << "garbage";
    EXPECT_FALSE(verifier.verifyFile(folder.filePath(QStringLiteral("missing")), key.sign(package)));
    EXPECT_FALSE(UpdateSignatureVerifier(QByteArray()).verifyFile(path, key.sign(package))) << "no key built in";
}

TEST(UpdateSignatureTest, DecodesOnlyWholeKeys)
{
    const auto key = test::TestSigningKey::generate();
    EXPECT_EQ(UpdateSignatureVerifier::decodeKey(QString::fromLatin1(key.publicKey.toBase64())), key.publicKey);
    EXPECT_TRUE(UpdateSignatureVerifier::decodeKey(QString()).isEmpty());
    EXPECT_TRUE(UpdateSignatureVerifier::decodeKey(QString::fromLatin1(key.publicKey.left(16).toBase64())).isEmpty());
}

} // namespace
} // namespace quendel
