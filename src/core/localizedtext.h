#pragma once

#include <QString>
#include <QStringList>

namespace quendel {

/// The user-visible text for `key`: its translation from the installed Qt translators
/// (context "Quendel", the key as source text), else `englishDefault`.
QString localizedText(const QString &key, const QString &englishDefault);

/// A text whose English wording is also its key (UTF-8).
QString localizedEnglishText(const char *english);

/// Like `localizedText`, then fills the placeholders with `arguments`: Qt's numbered ones (%1, %2 …)
/// and the printf-style ones of translated catalogues (%d, %ld, %lld, %@, %s, %f in order, and
/// their positional forms %1$@ …). Numbers are passed as text made with QString::number, so no
/// locale grouping ever enters a message.
QString localizedText(const QString &key, const QString &englishDefault, const QStringList &arguments);

/// Fills the placeholders in `format` with `arguments` (see above).
QString fillPlaceholders(const QString &format, const QStringList &arguments);

} // namespace quendel
