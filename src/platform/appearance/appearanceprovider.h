#pragma once

#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace quendel {

/// Light or dark appearance.
enum class ColorScheme { Light, Dark };

/// The desktop's appearance settings as the application draws by them: colour scheme, reduce
/// motion, increased contrast and reduce transparency.
///
/// It reads `org.freedesktop.portal.Settings` on the session bus ("org.freedesktop.appearance"
/// "color-scheme" and "contrast"; reduce motion from GNOME's "enable-animations" or KDE's
/// "AnimationDurationFactor") and follows its `SettingChanged` signal. Where the desktop states no
/// colour preference, the lightness of the desktop palette at construction decides; without any
/// desktop answer the values are light, motion allowed, normal contrast, transparency allowed.
/// Every value can be forced (tests, a user preference); a forced value wins over the desktop.
class AppearanceProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDark READ isDark NOTIFY colorSchemeChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast NOTIFY increasedContrastChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY reduceTransparencyChanged)
public:
    enum class DesktopSource {
        /// Reads and follows the portal on the session bus.
        Portal,
        /// Asks no one: only the palette fallback and forced values apply.
        None,
    };

    explicit AppearanceProvider(DesktopSource source = DesktopSource::Portal, QObject *parent = nullptr);

    ColorScheme colorScheme() const;
    bool isDark() const { return colorScheme() == ColorScheme::Dark; }
    bool reduceMotion() const;
    bool increasedContrast() const;
    bool reduceTransparency() const;

    /// Forces a value; `std::nullopt` follows the desktop again.
    void setColorScheme(std::optional<ColorScheme> scheme);
    void setReduceMotion(std::optional<bool> reduce);
    void setIncreasedContrast(std::optional<bool> increased);
    void setReduceTransparency(std::optional<bool> reduce);

    /// True once the portal answered the first read (or there is no portal to ask).
    bool hasDesktopAnswer() const { return m_desktopAnswered; }

Q_SIGNALS:
    void colorSchemeChanged();
    void reduceMotionChanged();
    void increasedContrastChanged();
    void reduceTransparencyChanged();
    /// Any of the values above changed.
    void changed();
    /// The first portal reads have come back (answered or failed).
    void desktopAnswered();

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    struct Values {
        ColorScheme colorScheme = ColorScheme::Light;
        bool reduceMotion = false;
        bool increasedContrast = false;
        bool reduceTransparency = false;
    };

    void readPortal();
    void applySetting(const QString &nameSpace, const QString &key, const QVariant &value);
    /// Runs `change` and emits the signals of every value it changed.
    template <typename Change>
    void update(Change &&change);

    Values m_desktop;
    std::optional<ColorScheme> m_forcedScheme;
    std::optional<bool> m_forcedReduceMotion;
    std::optional<bool> m_forcedContrast;
    std::optional<bool> m_forcedTransparency;
    ColorScheme m_paletteScheme = ColorScheme::Light;
    bool m_desktopAnswered = false;
    int m_pendingReads = 0;
};

} // namespace quendel
