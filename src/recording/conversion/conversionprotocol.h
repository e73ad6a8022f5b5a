#pragma once

#include <QString>

namespace quendel::ConversionProtocol {

// The helper service on the session bus. A caller invokes Start and Cancel on the helper's object;
// the helper delivers the five progress messages as method calls on the caller's own progress
// object, so they reach that caller alone, in order, and an undeliverable one is noticed.

inline const QString serviceName = QStringLiteral("io.tarnelo.Quendel.Helper");
inline const QString servicePath = QStringLiteral("/io/tarnelo/Quendel/Helper");
inline const QString serviceInterface = QStringLiteral("io.tarnelo.Quendel.Helper.AudioConversion");
inline const QString startMethod = QStringLiteral("Start");
inline const QString cancelMethod = QStringLiteral("Cancel");

inline const QString progressPath = QStringLiteral("/io/tarnelo/Quendel/ConversionProgress");
inline const QString progressInterface = QStringLiteral("io.tarnelo.Quendel.Helper.AudioConversionProgress");
inline const QString didStartMethod = QStringLiteral("ConversionDidStart");
inline const QString didUpdateMethod = QStringLiteral("ConversionDidUpdate");
inline const QString didFinishMethod = QStringLiteral("ConversionDidFinish");
inline const QString didFailMethod = QStringLiteral("ConversionDidFail");
inline const QString wasCancelledMethod = QStringLiteral("ConversionWasCancelled");

/// The one format the helper converts to.
inline const QString oggOpusFormat = QStringLiteral("ogg_opus");

/// Name of the error reply to Start; its arguments are (description, code, user info).
inline const QString errorName = QStringLiteral("io.tarnelo.Quendel.Helper.AudioConversionError");
inline const QString errorDomain = QStringLiteral("io.tarnelo.quendel.audio-conversion");
inline const QString exitCodeKey = QStringLiteral("AudioConversionExitCode");
inline const QString outputKey = QStringLiteral("AudioConversionOutput");
/// The launch error's description, for code 3.
inline const QString underlyingErrorKey = QStringLiteral("UnderlyingError");

} // namespace quendel::ConversionProtocol
