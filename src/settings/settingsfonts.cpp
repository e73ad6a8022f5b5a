/*
 * Hands out the fonts as references to function-local statics. Each is made on the first call to
 * its function, not at program start, and stays the same object afterwards, so callers may keep
 * the reference.
 */
#include "settings/settingsfonts.h"

#include "ui/design/theme.h"

namespace quendel::settingsfonts {

const QFont &system12()
{
    static const QFont font = Theme::uiFont(12);
    return font;
}

const QFont &system12Medium()
{
    static const QFont font = Theme::uiFont(12, QFont::Medium);
    return font;
}

const QFont &system13()
{
    static const QFont font = Theme::uiFont(13);
    return font;
}

const QFont &system13Medium()
{
    static const QFont font = Theme::uiFont(13, QFont::Medium);
    return font;
}

const QFont &system14Semibold()
{
    static const QFont font = Theme::uiFont(14, QFont::DemiBold);
    return font;
}

const QFont &system16()
{
    static const QFont font = Theme::uiFont(16);
    return font;
}

} // namespace quendel::settingsfonts
