/*
 * Keeps two layers of appearance values, those the desktop reports and optional forced ones, and
 * answers each getter from the forced layer first. Desktop values come from asynchronous portal
 * reads at construction and from the portal's change signal; both paths unwrap the value and meet
 * in `applySetting`. Changes to either layer after construction pass through `update`, which
 * compares the visible values before and after and signals only real differences. Until the portal
 * answers, the getters return the palette's scheme and the defaults.
 */
#include "platform/appearance/appearanceprovider.h"

#include "core/applog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

namespace quendel {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kdeGlobalsNamespace = QStringLiteral("org.kde.kdeglobals.KDE");

struct SettingKey {
    QString nameSpace;
    QString key;
};

// The settings read at start. `applySetting` matches the same namespaces and keys, so a new entry
// here has no effect without a branch there.
const SettingKey watchedSettings[] = {
    {appearanceNamespace, QStringLiteral("color-scheme")},
    {appearanceNamespace, QStringLiteral("contrast")},
    {gnomeInterfaceNamespace, QStringLiteral("enable-animations")},
    {kdeGlobalsNamespace, QStringLiteral("AnimationDurationFactor")},
};

/// The portal's `Read` wraps the value in one variant more than `ReadOne` and the signal do.
QVariant unwrap(QVariant value)
{
    // Peels off as many layers as there are, so a doubly wrapped 1 from `Read` and a singly
    // wrapped 1 from the signal both end as the plain number.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

ColorScheme schemeOfPalette(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so 128 splits it in the middle: a window colour of #202020 has
    // lightness 32 and counts as dark, white has 255 and counts as light.
    return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::Dark : ColorScheme::Light;
}

} // namespace

AppearanceProvider::AppearanceProvider(DesktopSource source, QObject *parent)
    : QObject(parent)
{
    // Read before the application installs its own palette: afterwards it would only see itself.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_paletteScheme = schemeOfPalette(QGuiApplication::palette());
    // The palette's scheme is the starting value and stays in force if the portal never answers.
    m_desktop.colorScheme = m_paletteScheme;
    if (source == DesktopSource::None || !QDBusConnection::sessionBus().isConnected()) {
        // Nothing will be read, so the answer counts as given at once. `desktopAnswered` is not
        // emitted on this path; callers must check `hasDesktopAnswer` first or they could wait
        // forever.
        m_desktopAnswered = true;
        return;
    }
    // The bus matches the slot's arguments by type name: an unregistered QDBusVariant makes the
    // connection fail, and the desktop's later changes would go unheard.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the first read, so a change made while the reads are under way is not
    // missed. A failure is only logged, and the values are still read once.
    if (!QDBusConnection::sessionBus().connect(portalService, portalPath, settingsInterface,
                                               QStringLiteral("SettingChanged"), this,
                                               SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        log(QStringLiteral("Could not follow the desktop's appearance settings."), AppLogLevel::Warning,
            QStringLiteral("appearance"));
    readPortal();
}

ColorScheme AppearanceProvider::colorScheme() const
{
    // The desktop value keeps being updated beneath a forced one, so lifting the force shows the
    // desktop's current state, not the one from when it was forced.
    return m_forcedScheme.value_or(m_desktop.colorScheme);
}

bool AppearanceProvider::reduceMotion() const
{
    return m_forcedReduceMotion.value_or(m_desktop.reduceMotion);
}

bool AppearanceProvider::increasedContrast() const
{
    return m_forcedContrast.value_or(m_desktop.increasedContrast);
}

bool AppearanceProvider::reduceTransparency() const
{
    // No watched setting feeds the desktop value, which stays false; only a forced value can turn
    // this on.
    return m_forcedTransparency.value_or(m_desktop.reduceTransparency);
}

void AppearanceProvider::setColorScheme(std::optional<ColorScheme> scheme)
{
    // Signals depend on the visible result: forcing Dark on a dark desktop, or lifting that force
    // again, emits nothing.
    update([&] { m_forcedScheme = scheme; });
}

void AppearanceProvider::setReduceMotion(std::optional<bool> reduce)
{
    update([&] { m_forcedReduceMotion = reduce; });
}

void AppearanceProvider::setIncreasedContrast(std::optional<bool> increased)
{
    update([&] { m_forcedContrast = increased; });
}

void AppearanceProvider::setReduceTransparency(std::optional<bool> reduce)
{
    update([&] { m_forcedTransparency = reduce; });
}

// The single place where change signals are emitted. It records the four visible values, runs
// `change`, then compares, so a desktop change hidden by a forced value stays silent.
template <typename Change>
void AppearanceProvider::update(Change &&change)
{
    const auto scheme = colorScheme();
    const bool motion = reduceMotion();
    const bool contrast = increasedContrast();
    const bool transparency = reduceTransparency();
    change();
    bool any = false;
    // Compared only after `change` has finished, so a slot that reads the getters sees the new
    // state.
    if (scheme != colorScheme()) {
        any = true;
        Q_EMIT colorSchemeChanged();
    }
    if (motion != reduceMotion()) {
        any = true;
        Q_EMIT reduceMotionChanged();
    }
    if (contrast != increasedContrast()) {
        any = true;
        Q_EMIT increasedContrastChanged();
    }
    if (transparency != reduceTransparency()) {
        any = true;
        Q_EMIT reduceTransparencyChanged();
    }
    // Comes last and once per update, however many values changed, so a listener that redraws
    // everything can use this signal alone.
    if (any)
        Q_EMIT changed();
}

void AppearanceProvider::readPortal()
{
    // Set to the full count of four before any call is sent, so the countdown cannot reach zero
    // while reads are still outstanding.
    m_pendingReads = int(std::size(watchedSettings));
    for (const auto &setting : watchedSettings) {
        // `Read` exists in every version of the portal; `ReadOne` only in newer ones.
        auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
        message << setting.nameSpace << setting.key;
        // Owned by this object, so a provider destroyed early takes its unfinished watchers with
        // it.
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
        // `setting` is captured by value, and the reply carries no key of its own, so this copy is
        // what ties the answer to its setting.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, setting](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *call;
            // A desktop without the portal or without the key keeps the fallback.
            if (!reply.isError())
                applySetting(setting.nameSpace, setting.key, unwrap(reply.argumentAt(0)));
            // Failed reads count down too, so the fourth reply reports the answer even on a
            // desktop that knows none of the keys.
            if (--m_pendingReads == 0) {
                m_desktopAnswered = true;
                Q_EMIT desktopAnswered();
            }
        });
    }
}

void AppearanceProvider::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    // The signal also arrives for settings that are not watched; `applySetting` has no branch for
    // them, so nothing changes and nothing is emitted.
    applySetting(nameSpace, key, unwrap(value.variant()));
}

// Maps one portal value to the desktop layer. Forced values are not touched, and a setting that
// returns to "no preference" falls back to the palette scheme recorded at construction.
void AppearanceProvider::applySetting(const QString &nameSpace, const QString &key, const QVariant &value)
{
    update([&] {
        if (nameSpace == appearanceNamespace && key == QStringLiteral("color-scheme")) {
            // 1 prefers dark, 2 prefers light, 0 (no preference) leaves it to the desktop palette.
            const uint preference = value.toUInt();
            m_desktop.colorScheme = preference == 1   ? ColorScheme::Dark
                                    : preference == 2 ? ColorScheme::Light
                                                      : m_paletteScheme;
        } else if (nameSpace == appearanceNamespace && key == QStringLiteral("contrast")) {
            // Only 1 asks for more contrast; 0 and any other number mean normal.
            m_desktop.increasedContrast = value.toUInt() == 1;
        } else if (nameSpace == gnomeInterfaceNamespace && key == QStringLiteral("enable-animations")) {
            // The setting says that animations are on, the field that motion is reduced, hence the
            // negation. KDE's factor below writes the same field, so the latest of the two to
            // arrive decides.
            m_desktop.reduceMotion = !value.toBool();
        } else if (nameSpace == kdeGlobalsNamespace && key == QStringLiteral("AnimationDurationFactor")) {
            // The factor scales animation time: 0.5 still animates and leaves motion allowed,
            // while 0 leaves no animation and counts as reduced motion.
            m_desktop.reduceMotion = value.toDouble() <= 0.0;
        }
    });
}

} // namespace quendel
