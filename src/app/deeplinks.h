#pragma once

#include <QString>
#include <QStringList>

namespace quendel {

/// The command-line arguments that are addresses of a scheme this application registers with the
/// desktop ("quendel-export:", "quendel:"), as typed; everything else is left out, so a second launch never
/// hands a running instance a file name or another program's address.
QStringList applicationAddresses(const QStringList &arguments);

/// Whether `address` is the export-completion deep link: scheme exactly "quendel-export" and host
/// exactly "complete", case included (checked on the text as sent, since QUrl folds case).
bool isExportCompletionLink(const QString &address);

} // namespace quendel
