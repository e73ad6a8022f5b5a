#pragma once

#include <QString>

namespace quendel {

enum class VersionOrder { Older, Same, Newer };

/// The standard order of two version texts: where `first` stands against `second`.
///
/// Both texts split into runs of digits, runs of letters and single separators. Runs are compared
/// in turn: digits as whole numbers ("1.10" is newer than "1.9"), letters by their characters, a
/// number is newer than letters ("1.0" is newer than "1.b"). When one text runs out, the other is
/// newer if what follows starts a further number ("1.0.1" against "1.0"), older if it starts with
/// letters ("1.0b1" against "1.0"), and the same if only separators and zeros follow ("1.0.0"
/// against "1.0").
VersionOrder compareVersions(const QString &first, const QString &second);

} // namespace quendel
