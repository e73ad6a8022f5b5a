/*
 * Sets up a small wrapping label whose colour follows the theme.
 */
#include "settings/settingshelptext.h"

#include "settings/settingsfonts.h"
#include "ui/design/theme.h"

namespace quendel {

SettingsHelpText::SettingsHelpText(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setFont(settingsfonts::system12());
    setWordWrap(true);
    // Shows characters such as "<" literally; by default a `QLabel` guesses whether its text is
    // markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    auto applyColor = [this]() {
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText, Theme::shared().color(palette::workspaceSecondaryTextColor));
        setPalette(colors);
    };
    applyColor();
    // The palette holds a fixed colour, so it must be set again after each theme change.
    connect(&Theme::shared(), &Theme::changed, this, applyColor);
}

} // namespace quendel
