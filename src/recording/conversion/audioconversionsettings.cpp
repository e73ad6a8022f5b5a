#include "recording/conversion/audioconversionsettings.h"

#include <QMetaType>

namespace quendel {

namespace {

bool isInteger(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

qint64 integerOrZero(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return isInteger(value) ? value.toLongLong() : 0;
}

} // namespace

AudioConversionSettings::AudioConversionSettings(qint64 bitrateKbps, bool useVBR, qint64 compressionLevel,
                                                 QString application, qint64 sampleRate)
    : bitrateKbps(bitrateKbps)
    , useVBR(useVBR)
    , compressionLevel(compressionLevel)
    , application(std::move(application))
    , sampleRate(sampleRate)
{
}

AudioConversionSettings AudioConversionSettings::transcodeDefaults()
{
    return {96, true, 4, QStringLiteral("audio"), 0};
}

AudioConversionSettings AudioConversionSettings::fromMap(const QVariantMap &map)
{
    namespace Keys = AudioConversionSettingsKeys;
    const QVariant vbr = map.value(Keys::useVBR);
    const QVariant application = map.value(Keys::application);
    return {integerOrZero(map, Keys::bitrateKbps),
            vbr.metaType().id() == QMetaType::Bool && vbr.toBool(),
            integerOrZero(map, Keys::compressionLevel),
            application.metaType().id() == QMetaType::QString ? application.toString() : QStringLiteral("voip"),
            integerOrZero(map, Keys::sampleRate)};
}

QVariantMap AudioConversionSettings::toMap() const
{
    namespace Keys = AudioConversionSettingsKeys;
    return {{Keys::bitrateKbps, bitrateKbps},
            {Keys::useVBR, useVBR},
            {Keys::compressionLevel, compressionLevel},
            {Keys::application, application},
            {Keys::sampleRate, sampleRate}};
}

} // namespace quendel
