/*
 * Maps the kind of a failed mix to a translation key and an English sentence, whose single
 * placeholder takes the stored status number.
 */
#include "recording/offlinealignmixerror.h"

#include "core/localizedtext.h"

namespace quendel {

QString OfflineAlignMixError::localizationKey() const
{
    switch (m_kind) {
    case fileOpenFailed:
        return QStringLiteral("audio.error.file_open_failed");
    case fileFormatFailed:
        return QStringLiteral("audio.error.file_format_failed");
    case outputCreateFailed:
        return QStringLiteral("audio.error.mix_output_create_failed");
    }
    // Reached only by a value outside the enum; without a `default`, compilers can warn about a
    // new kind that has no case here.
    return {};
}

QString OfflineAlignMixError::englishFormat() const
{
    switch (m_kind) {
    case fileOpenFailed:
        return QStringLiteral("Unable to open audio file. code=%d.");
    case fileFormatFailed:
        return QStringLiteral("Unable to read audio format. code=%d.");
    case outputCreateFailed:
        return QStringLiteral("Unable to create mixed audio file. code=%d.");
    }
    return {};
}

QString OfflineAlignMixError::defaultText() const
{
    // Needs no translation key: `fileOpenFailed` with status 2 reads "Unable to open audio file.
    // code=2."
    return fillPlaceholders(englishFormat(), {QString::number(m_status)});
}

QString OfflineAlignMixError::text() const
{
    return localizedText(localizationKey(), englishFormat(), {QString::number(m_status)});
}

} // namespace quendel
