#pragma once

#include <QFont>

namespace quendel::settingsfonts {

// Made once and shared by every block of the settings panes.
const QFont &system12();
const QFont &system12Medium();
const QFont &system13();
const QFont &system13Medium();
const QFont &system14Semibold();
const QFont &system16();

} // namespace quendel::settingsfonts
