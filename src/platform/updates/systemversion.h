#pragma once

#include <QString>

namespace quendel {

/// The running kernel's major, minor and patch numbers joined by "." (for example "6.1.0"):
/// the system version that the update feed's limits name.
QString systemVersionTriple();

/// The first three numbers of a version text such as "6.1.0-18-amd64", missing ones as 0.
QString versionTriple(const QString &version);

} // namespace quendel
