#include "ui/design/theme.h"

#include "core/applog.h"
#include "ui/design/focusring.h"
#include "ui/design/iconfont.h"
#include "ui/design/readingordertabbing.h"
#include "ui/design/resourcefont.h"
#include "ui/design/themestyle.h"

#include <QApplication>

static void initialiseUiFontResources()
{
    Q_INIT_RESOURCE(uifonts);
}

namespace quendel {

namespace {

const QString uiFontFamily = QStringLiteral("Inter");

struct WindowColors {
    DynamicColor window;
    DynamicColor base;
    DynamicColor alternateBase;
};

// Window and field backgrounds sit between the sidebar and the surfaces, so cards and sidebars
// stand out from the window in both schemes.
constexpr WindowColors windowColors{
    {qRgb(23, 25, 32), qRgb(250, 250, 252)},
    {qRgb(34, 37, 47), qRgb(255, 255, 255)},
    {qRgb(40, 43, 54), qRgb(244, 245, 248)},
};

} // namespace

Theme &Theme::shared()
{
    static Theme *theme = new Theme;
    return *theme;
}

Theme::Theme()
{
    m_appearance = new AppearanceProvider(AppearanceProvider::DesktopSource::Portal, this);
    connect(m_appearance, &AppearanceProvider::changed, this, [this] {
        if (m_applied)
            installPalette();
        Q_EMIT changed();
    });
}

QColor Theme::systemPrimary(qreal opacity) const
{
    QColor color = isDark() ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(float(opacity));
    return color;
}

QPalette Theme::qtPalette(ColorScheme scheme)
{
    using namespace palette;
    const bool dark = scheme == ColorScheme::Dark;
    const QColor window = windowColors.window.resolve(scheme);
    const QColor text = workspacePrimaryTextColor.resolve(scheme);
    const QColor secondary = workspaceSecondaryTextColor.resolve(scheme);
    const QColor accent = workspaceAccentColor.resolve(scheme);
    const QColor button = surfaceFillColor.resolve(scheme);

    QPalette result;
    result.setColor(QPalette::Window, window);
    result.setColor(QPalette::WindowText, text);
    result.setColor(QPalette::Base, windowColors.base.resolve(scheme));
    result.setColor(QPalette::AlternateBase, windowColors.alternateBase.resolve(scheme));
    result.setColor(QPalette::Text, text);
    result.setColor(QPalette::PlaceholderText, secondary);
    result.setColor(QPalette::Button, button);
    result.setColor(QPalette::ButtonText, text);
    result.setColor(QPalette::BrightText, workspaceRecordingColor.resolve(scheme));
    result.setColor(QPalette::Highlight, accent);
    result.setColor(QPalette::HighlightedText, primaryButtonLabelColor.resolve(scheme));
    result.setColor(QPalette::Link, accent);
    result.setColor(QPalette::LinkVisited, workspaceAssistantColor.resolve(scheme));
    result.setColor(QPalette::ToolTipBase, sidebarBackgroundColor.resolve(scheme));
    result.setColor(QPalette::ToolTipText, text);
    // Fusion draws bevels and frames from these.
    result.setColor(QPalette::Light, dark ? button.lighter(130) : QColor(Qt::white));
    result.setColor(QPalette::Midlight, dark ? button.lighter(115) : button.lighter(103));
    result.setColor(QPalette::Mid, dark ? button.lighter(150) : button.darker(130));
    result.setColor(QPalette::Dark, dark ? window.darker(130) : button.darker(160));
    result.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 90));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        QColor disabled = role == QPalette::ButtonText ? text : secondary;
        disabled.setAlphaF(0.45f);
        result.setColor(QPalette::Disabled, role, disabled);
    }
    result.setColor(QPalette::Disabled, QPalette::Highlight, secondary);
    return result;
}

bool Theme::registerUiFont()
{
    static const bool registered = [] {
        initialiseUiFontResources();
        bool any = false;
        for (const char *file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"}) {
            const QString path = QStringLiteral(":/ui/fonts/") + QLatin1String(file);
            if (addResourceFont(path) >= 0)
                any = true;
            else
                log(QStringLiteral("Could not register the interface font ") + path + QStringLiteral("."),
                    AppLogLevel::Error, QStringLiteral("fonts"));
        }
        return any;
    }();
    return registered;
}

QFont Theme::uiFont(qreal pixelSize, QFont::Weight weight)
{
    registerUiFont();
    QFont font;
    // The desktop's own family stays behind Inter, for glyphs Inter lacks or when it is missing.
    // Noted before the application font becomes Inter.
    static const QString desktopFamily = QApplication::font().family();
    font.setFamilies({uiFontFamily, desktopFamily});
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void Theme::applyToApplication()
{
    registerUiFont();
    registerIconFont();
    QApplication::setStyle(new ThemeStyle);
    // The keyboard's way through every window: where the focus goes and how it shows. The ring is
    // installed last so that it sees the Tab the reading order then takes.
    ReadingOrderTabbing::install();
    FocusRing::install();
    QApplication::setFont(uiFont(13));
    m_applied = true;
    installPalette();
}

void Theme::installPalette()
{
    QApplication::setPalette(qtPalette(scheme()));
}

} // namespace quendel
