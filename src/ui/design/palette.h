#pragma once

#include "platform/appearance/appearanceprovider.h"

#include <QColor>
#include <array>

namespace quendel {

/// A colour with one value for the dark and one for the light appearance; opaque sRGB. Painters
/// resolve it at paint time, so a change of appearance needs no new colour objects.
struct DynamicColor {
    QRgb dark;
    QRgb light;

    constexpr QRgb value(ColorScheme scheme) const { return scheme == ColorScheme::Dark ? dark : light; }
    QColor resolve(ColorScheme scheme) const { return QColor::fromRgb(value(scheme)); }
    QColor resolve(ColorScheme scheme, qreal opacity) const
    {
        QColor color = resolve(scheme);
        color.setAlphaF(float(opacity));
        return color;
    }
};

/// The application's named colours: every screen draws from these instead of writing values out.
namespace palette {

/// Selection, primary actions and the window's tint.
inline constexpr DynamicColor workspaceAccentColor{0x8588EC, 0x625AC8};
/// Primary text and foreground.
inline constexpr DynamicColor workspacePrimaryTextColor{0xE7E8EE, 0x242632};
/// Secondary text, metadata and quiet symbols.
inline constexpr DynamicColor workspaceSecondaryTextColor{0x969BAA, 0x666B7B};
/// Items that stand for the assistant.
inline constexpr DynamicColor workspaceAssistantColor{0xAD91F5, 0x7550BE};
/// A recording in progress.
inline constexpr DynamicColor workspaceRecordingColor{0xF06068, 0xD83C48};

/// Speaker labels of the reader, in the order speakers are assigned them.
inline constexpr std::array<DynamicColor, 6> speakerPaletteColors{{
    {0x80A7FF, 0x3465BE},
    {0x67CBA5, 0x277858},
    {0xDCB775, 0x996021},
    {0xB69BEF, 0x7952B8},
    {0xE19BB7, 0xA34A70},
    {0x7AC4D5, 0x27798D},
}};

/// Fill of surfaces and of secondary action buttons. The light value is (0.94, 0.945, 0.96).
inline constexpr DynamicColor surfaceFillColor{qRgb(40, 43, 54), qRgb(240, 241, 245)};
/// Background of sidebars. The light value is (0.925, 0.932, 0.956).
inline constexpr DynamicColor sidebarBackgroundColor{qRgb(29, 32, 41), qRgb(236, 238, 244)};
/// Label of the primary action button.
inline constexpr DynamicColor primaryButtonLabelColor{qRgb(19, 21, 28), qRgb(255, 255, 255)};
/// Fill of a selected rail button or sidebar row: (0.22, 0.235, 0.295) dark, (0.84, 0.86, 0.96) light.
inline constexpr DynamicColor selectedItemFillColor{qRgb(56, 60, 75), qRgb(214, 219, 245)};

} // namespace palette

} // namespace quendel
