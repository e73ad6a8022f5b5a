#pragma once

#include <QLabel>

namespace quendel {

/// Quiet explanatory text under a row; long help wraps.
class SettingsHelpText : public QLabel {
    Q_OBJECT
public:
    explicit SettingsHelpText(const QString &text, QWidget *parent = nullptr);
};

/// Help text under an indented control; it draws exactly as `SettingsHelpText`.
using SettingsIndentedHelpText = SettingsHelpText;

} // namespace quendel
