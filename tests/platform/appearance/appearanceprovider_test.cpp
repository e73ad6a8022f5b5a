// The appearance provider against a stand-in of the desktop's settings portal on the test's
// private session bus.

#include "platform/appearance/appearanceprovider.h"
#include "testsupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QPalette>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quendel {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

/// The settings interface of the desktop portal, answering from a table the test fills.
class PortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QMap<QPair<QString, QString>, QVariant> values;

    void change(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        values[{nameSpace, key}] = value;
        Q_EMIT SettingChanged(nameSpace, key, QDBusVariant(value));
    }

public Q_SLOTS:
    // The older form: the value wrapped in one more variant.
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        const auto it = values.constFind({nameSpace, key});
        if (it == values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*it)));
    }

Q_SIGNALS:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);
};

/// Publishes the portal on the session bus for the test's duration.
class PortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(bus.registerService(portalService));
    }

    void TearDown() override
    {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterService(portalService);
        bus.unregisterObject(portalPath);
    }

    PortalSettings portal;
};

void awaitAnswer(AppearanceProvider &provider)
{
    ASSERT_TRUE(test::waitUntil([&] { return provider.hasDesktopAnswer(); }));
}

TEST_F(PortalTest, ReadsTheDesktopsSchemeContrastAndMotion)
{
    portal.values[{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}] = 1u;
    portal.values[{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast")}] = 1u;
    portal.values[{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")}] = false;
    AppearanceProvider provider;
    awaitAnswer(provider);
    EXPECT_TRUE(provider.isDark());
    EXPECT_TRUE(provider.increasedContrast());
    EXPECT_TRUE(provider.reduceMotion());
    EXPECT_FALSE(provider.reduceTransparency());
}

TEST_F(PortalTest, FollowsTheChangeSignal)
{
    portal.values[{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}] = 2u;
    AppearanceProvider provider;
    awaitAnswer(provider);
    ASSERT_FALSE(provider.isDark());
    QSignalSpy schemeChanges(&provider, &AppearanceProvider::colorSchemeChanged);
    QSignalSpy anyChanges(&provider, &AppearanceProvider::changed);

    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return provider.isDark(); }));
    EXPECT_EQ(schemeChanges.count(), 1);
    EXPECT_EQ(anyChanges.count(), 1);

    // KDE states reduced motion as an animation speed factor of 0.
    portal.change(QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"), 0.0);
    ASSERT_TRUE(test::waitUntil([&] { return provider.reduceMotion(); }));
    EXPECT_EQ(schemeChanges.count(), 1);

    // A setting the provider does not follow changes nothing.
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 3u);
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(anyChanges.count(), 2);
}

TEST_F(PortalTest, AForcedValueWinsUntilReleased)
{
    portal.values[{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}] = 1u;
    AppearanceProvider provider;
    awaitAnswer(provider);
    QSignalSpy schemeChanges(&provider, &AppearanceProvider::colorSchemeChanged);

    provider.setColorScheme(ColorScheme::Light);
    EXPECT_FALSE(provider.isDark());
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(provider.isDark());

    provider.setColorScheme(std::nullopt);
    EXPECT_TRUE(provider.isDark());
    EXPECT_EQ(schemeChanges.count(), 2);
    // Forcing the value it already has announces nothing.
    provider.setColorScheme(ColorScheme::Dark);
    EXPECT_EQ(schemeChanges.count(), 2);
}

TEST(AppearanceProviderTest, NoPreferenceOrNoPortalFallsBackToThePaletteLightness)
{
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    {
        // No portal on the bus at all.
        AppearanceProvider provider;
        awaitAnswer(provider);
        EXPECT_TRUE(provider.isDark());
        EXPECT_FALSE(provider.reduceMotion());
    }
    QGuiApplication::setPalette(original);
    AppearanceProvider provider(AppearanceProvider::DesktopSource::None);
    EXPECT_EQ(provider.isDark(), original.color(QPalette::Window).lightness() < 128);
}

TEST_F(PortalTest, NoPreferenceLeavesTheSchemeToThePalette)
{
    portal.values[{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}] = 0u;
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(20, 20, 24));
    QGuiApplication::setPalette(dark);
    AppearanceProvider provider;
    QGuiApplication::setPalette(original);
    awaitAnswer(provider);
    EXPECT_TRUE(provider.isDark());
}

} // namespace
} // namespace quendel

#include "appearanceprovider_test.moc"
