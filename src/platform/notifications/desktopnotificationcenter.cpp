#include "platform/notifications/desktopnotificationcenter.h"

#include "core/localizedtext.h"
#include "platform/notifications/desktopnotificationerror.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QPointer>

namespace quendel {

namespace {

bool meansNoService(const QString &errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

DesktopNotificationError errorOf(const QDBusMessage &reply)
{
    return DesktopNotificationError(reply.errorName(), reply.errorMessage());
}

} // namespace

DesktopNotificationCenter::DesktopNotificationCenter(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_isFrontmost([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
{
    // Naming the service makes the bus deliver only what its current owner emits.
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActivationToken"), this,
                  SLOT(onActivationToken(uint, QString)));
}

void DesktopNotificationCenter::setNotificationCategories(const QList<NotificationCategory> &categories)
{
    m_categories = categories;
}

void DesktopNotificationCenter::setForegroundRule(std::function<bool(const QVariantMap &)> rule)
{
    m_foregroundRule = std::move(rule);
}

void DesktopNotificationCenter::setFrontmostCheck(std::function<bool()> check)
{
    m_isFrontmost = std::move(check);
}

QCoro::Task<bool> DesktopNotificationCenter::requestAuthorization()
{
    if (!m_bus.isConnected())
        co_return false;
    try {
        // Asked afresh each time: the service may have gone or come since the last answer.
        m_capabilities.reset();
        auto asking = capabilities();
        co_await std::move(asking);
    } catch (const DesktopNotificationError &error) {
        if (meansNoService(error.dbusErrorName()))
            co_return false;
        throw;
    }
    co_return true;
}

QCoro::Task<QStringList> DesktopNotificationCenter::capabilities()
{
    if (m_capabilities)
        co_return *m_capabilities;
    QPointer<DesktopNotificationCenter> self(this);
    const QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("GetCapabilities"));
    const QDBusPendingCall pending = m_bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw errorOf(reply);
    const QStringList answer = reply.arguments().value(0).toStringList();
    if (self)
        m_capabilities = answer;
    co_return answer;
}

QCoro::Task<std::optional<uint>> DesktopNotificationCenter::post(NotificationContent content)
{
    bool withSound = content.playsSound;
    if (m_isFrontmost && m_isFrontmost()) {
        if (!m_foregroundRule || !m_foregroundRule(content.userInfo))
            co_return std::nullopt;
    }
    QPointer<DesktopNotificationCenter> self(this);
    auto asking = capabilities();
    const QStringList serverCapabilities = co_await std::move(asking);
    if (!self)
        co_return std::nullopt;

    QStringList actions;
    if (const NotificationCategory *kind = category(content.categoryIdentifier)) {
        for (const NotificationAction &action : kind->actions)
            actions << action.identifier << action.title;
    }
    // The "default" key is what the service sends for a click on the notification itself.
    actions << NotificationResponse::defaultActionIdentifier
            << localizedText(QStringLiteral("notification.action.open"), QStringLiteral("Open"));
    // Texts come from the service; a notification server that reads markup must not read theirs.
    const QString body = serverCapabilities.contains(QStringLiteral("body-markup")) ? content.body.toHtmlEscaped()
                                                                                   : content.body;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    if (withSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));

    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    call << QGuiApplication::applicationDisplayName() << uint(0) << QGuiApplication::desktopFileName() << content.title
         << body << actions << hints << int(-1);
    const QDBusPendingCall pending = m_bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw errorOf(reply);
    const uint id = reply.arguments().value(0).toUInt();
    if (self)
        m_delivered.insert(id, Delivered{content.categoryIdentifier, content.userInfo, {}});
    co_return id;
}

void DesktopNotificationCenter::withdraw(uint id)
{
    if (!m_delivered.remove(id))
        return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("CloseNotification"));
    call << id;
    m_bus.asyncCall(call);
}

void DesktopNotificationCenter::removeAllDeliveredNotifications()
{
    const QList<uint> ids = m_delivered.keys();
    for (uint id : ids)
        withdraw(id);
}

void DesktopNotificationCenter::onActionInvoked(uint id, const QString &actionKey)
{
    // A notification is answered once: the NotificationClosed that servers send after an action
    // is not a dismissal.
    const auto delivered = m_delivered.find(id);
    if (delivered == m_delivered.end())
        return;
    NotificationResponse response{actionKey, delivered->userInfo, delivered->activationToken};
    m_delivered.erase(delivered);
    Q_EMIT responseReceived(response);
}

void DesktopNotificationCenter::onNotificationClosed(uint id, uint reason)
{
    const auto delivered = m_delivered.find(id);
    if (delivered == m_delivered.end())
        return;
    const Delivered closed = *delivered;
    m_delivered.erase(delivered);
    if (reason != uint(CloseReason::Dismissed))
        return;
    const NotificationCategory *kind = category(closed.categoryIdentifier);
    if (kind && kind->reportsDismissal)
        Q_EMIT responseReceived(
            NotificationResponse{NotificationResponse::dismissActionIdentifier, closed.userInfo, closed.activationToken});
}

void DesktopNotificationCenter::onActivationToken(uint id, const QString &token)
{
    const auto delivered = m_delivered.find(id);
    if (delivered != m_delivered.end())
        delivered->activationToken = token;
}

const NotificationCategory *DesktopNotificationCenter::category(const QString &identifier) const
{
    for (const NotificationCategory &kind : m_categories) {
        if (kind.identifier == identifier)
            return &kind;
    }
    return nullptr;
}

} // namespace quendel
