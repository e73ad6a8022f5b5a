#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

namespace quendel {

/// The Opus encoder settings of one conversion. The helper service and the application hold this
/// same record; on the bus it travels as a key–value map under the coding keys below, and a key that
/// is absent (or holds a value of the wrong kind) reads as 0, false, 0, "voip", 0.
struct AudioConversionSettings {
    AudioConversionSettings(qint64 bitrateKbps, bool useVBR, qint64 compressionLevel, QString application,
                            qint64 sampleRate);

    /// The values every conversion of the application runs with: 96 kb/s, VBR on, level 4, "audio",
    /// the source's own sample rate.
    static AudioConversionSettings transcodeDefaults();

    /// Decodes the map a client sent; never fails.
    static AudioConversionSettings fromMap(const QVariantMap &map);
    QVariantMap toMap() const;

    qint64 bitrateKbps;
    bool useVBR;
    qint64 compressionLevel;
    QString application;
    /// Output rate in hertz; 0 or less keeps the source's rate.
    qint64 sampleRate;

    bool operator==(const AudioConversionSettings &) const = default;
};

namespace AudioConversionSettingsKeys {
inline const QString bitrateKbps = QStringLiteral("bitrateKbps");
inline const QString useVBR = QStringLiteral("useVBR");
inline const QString compressionLevel = QStringLiteral("compressionLevel");
inline const QString application = QStringLiteral("application");
inline const QString sampleRate = QStringLiteral("sampleRate");
} // namespace AudioConversionSettingsKeys

} // namespace quendel
