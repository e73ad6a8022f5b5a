#pragma once

#include "platform/appearance/appearanceprovider.h"

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace quendel {

/// The look of the rename dialog's two buttons: the caption at 14 semibold, padded 18 × 10 to at
/// least 90 wide, on a rounded rectangle (radius 12). The primary style (Save) is the application's
/// primary action: the accent colour under the primary button label colour; the secondary style
/// (Cancel) is a 3.5 % tint with a 1-point border at 14 %. Pressed buttons stand at 0.75 opacity,
/// disabled ones at 0.4.
struct RenameDialogButtonStyle {
    bool isPrimary = false;

    static constexpr int minimumWidth = 90;

    /// The whole button's opacity.
    static qreal opacity(bool enabled, bool pressed);
    QColor captionColor(ColorScheme scheme) const;
    QColor fillColor(ColorScheme scheme) const;

    void paint(QPainter &painter, const QRect &rect, const QString &caption, bool enabled, bool pressed,
               ColorScheme scheme) const;
};

} // namespace quendel
