#pragma once

#include "platform/appearance/appearanceprovider.h"
#include "ui/design/palette.h"

#include <QFont>
#include <QObject>
#include <QPalette>

namespace quendel {

/// The one source of colour and type: the appearance provider, the named colours resolved for
/// its scheme, the UI font, and the palette and style every standard control draws with.
///
/// Custom components resolve their colours through `color()` at paint time. Once
/// `applyToApplication()` has run, a change of scheme or contrast installs the matching
/// `QPalette` on the application, which repaints every widget.
class Theme : public QObject {
    Q_OBJECT
public:
    /// The process-wide theme, created on first use with a provider that follows the desktop.
    static Theme &shared();

    AppearanceProvider &appearance() { return *m_appearance; }
    ColorScheme scheme() const { return m_appearance->colorScheme(); }
    bool isDark() const { return m_appearance->isDark(); }
    bool reduceMotion() const { return m_appearance->reduceMotion(); }

    /// `color` resolved for the current scheme, at `opacity`.
    QColor color(const DynamicColor &color, qreal opacity = 1.0) const { return color.resolve(scheme(), opacity); }
    /// The desktop's primary label colour (black in light, white in dark) at `opacity`.
    QColor systemPrimary(qreal opacity) const;

    /// The palette standard controls use for `scheme`, built from the named colours.
    static QPalette qtPalette(ColorScheme scheme);

    /// The UI font (Inter, the desktop's default font as fallback) at a size in logical pixels.
    static QFont uiFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
    /// Registers the UI font with the font database; any number of calls, one registration.
    /// Returns false when none of its files could be registered (the desktop font then serves).
    static bool registerUiFont();

    /// Installs the style (Fusion with rounded buttons and fields), the palette of the current scheme and the UI font on the
    /// application, and keeps the palette in step with the provider from then on; also the keyboard's focus
    /// ring and reading order.
    void applyToApplication();

Q_SIGNALS:
    /// Any appearance value changed; painters that cache nothing only need to repaint.
    void changed();

private:
    Theme();
    void installPalette();

    AppearanceProvider *m_appearance = nullptr;
    bool m_applied = false;
};

} // namespace quendel
