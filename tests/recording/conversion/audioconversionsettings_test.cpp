#include "recording/conversion/audioconversionsettings.h"

#include <gtest/gtest.h>

using quendel::AudioConversionSettings;

TEST(AudioConversionSettings, AbsentKeysReadAsTheDecodingDefaults)
{
    EXPECT_EQ(AudioConversionSettings::fromMap({}), AudioConversionSettings(0, false, 0, QStringLiteral("voip"), 0));

    QVariantMap withoutApplication = AudioConversionSettings::transcodeDefaults().toMap();
    withoutApplication.remove(QStringLiteral("application"));
    EXPECT_EQ(AudioConversionSettings::fromMap(withoutApplication),
              AudioConversionSettings(96, true, 4, QStringLiteral("voip"), 0));
}

TEST(AudioConversionSettings, EncodedRecordDecodesToTheSameValues)
{
    const AudioConversionSettings settings(128, false, 10, QStringLiteral("lowdelay"), 24000);
    EXPECT_EQ(AudioConversionSettings::fromMap(settings.toMap()), settings);
}

TEST(AudioConversionSettings, ValuesOfTheWrongKindCountAsAbsent)
{
    const QVariantMap map{{QStringLiteral("bitrateKbps"), QStringLiteral("96")},
                          {QStringLiteral("useVBR"), 1},
                          {QStringLiteral("compressionLevel"), 2.5},
                          {QStringLiteral("application"), 7},
                          {QStringLiteral("sampleRate"), qint32(16000)}};
    EXPECT_EQ(AudioConversionSettings::fromMap(map), AudioConversionSettings(0, false, 0, QStringLiteral("voip"), 16000));
}
