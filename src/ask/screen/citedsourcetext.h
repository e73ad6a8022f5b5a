#pragma once

#include <QSize>
#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// The cited passage as Markdown: an excerpt that starts with a known section key and a colon
/// ("summary: …") becomes a level-3 heading and the rest; anything else is only trimmed.
QString formatCitedExcerpt(const QString &excerpt);

/// A passage start as "H:MM:SS" (hours unpadded); nothing for a missing, negative or
/// non-finite start.
std::optional<QString> citedPassageTime(std::optional<double> startMs);

/// The source sheet's size for a screen's available area: 80 narrower and 120 shorter, at most
/// 820 × 700; 820 × 700 without a screen.
QSize citedSourceSheetSize(std::optional<QSize> availableArea);

/// The audio address the sheet may play: only http and https addresses, anything else is dropped.
std::optional<QUrl> playableSourceAudio(const std::optional<QUrl> &address);

} // namespace quendel
