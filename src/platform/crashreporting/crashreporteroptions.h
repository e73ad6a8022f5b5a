#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// What the crash reporter is started with.
struct CrashReporterOptions {
    /// Where reports of earlier crashes are posted (https, or http on the loopback address).
    QUrl reportingURL;
    /// "production" for the shipped application.
    QString environment = QStringLiteral("production");
    /// "quendel@<version>+<build>"; reports carry no release when absent.
    std::optional<QString> releaseName;
    /// Folder that holds the report files (created with owner-only access).
    QString reportFolder;
};

} // namespace quendel
