#include "transcripts/librarypanel/emaillinkcomposer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QVariantMap>

namespace quendel {

QUrl EmailLinkComposer::mailtoAddress(const QString &subject, const QString &body)
{
    const QByteArray query = "subject=" + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
    return QUrl(QStringLiteral("mailto:?") + QString::fromLatin1(query), QUrl::StrictMode);
}

bool EmailLinkComposer::compose(const QString &subject, const QString &body)
{
    const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(portal)) {
        QDBusMessage call = QDBusMessage::createMethodCall(portal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                           QStringLiteral("org.freedesktop.portal.Email"),
                                                           QStringLiteral("ComposeEmail"));
        call << QString() << QVariantMap{{QStringLiteral("subject"), subject}, {QStringLiteral("body"), body}};
        // The portal answers with a request handle at once; the composer then runs on its own.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return QDesktopServices::openUrl(mailtoAddress(subject, body));
}

} // namespace quendel
