#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <functional>

namespace quendel::test {

/// Plays the user's browser for a sign-in: `open` takes the authorization address like a desktop
/// opener would (answering at once) and then, from the event loop, visits it.
class BrowserPlayer : public QObject {
    Q_OBJECT
public:
    /// What the browser does with the authorization address.
    enum class Mode {
        /// Loads the address at the stand-in and follows its redirect to the loopback listener.
        FollowAuthorizePage,
        /// Goes straight to the redirect address with the query that `callbackQuery` makes.
        CallLoopback,
        /// Does nothing (the user never finishes).
        Idle,
    };

    explicit BrowserPlayer(QObject *parent = nullptr);

    /// The opener to give the session manager.
    std::function<bool(const QUrl &)> opener();

    void setMode(Mode mode) { m_mode = mode; }
    /// Whether the opener reports success.
    void setOpens(bool opens) { m_opens = opens; }
    /// For CallLoopback: the query (encoded) to send, given the authorize address's decoded state.
    void setCallbackQuery(std::function<QByteArray(const QString &state)> query) { m_callbackQuery = std::move(query); }

    QList<QUrl> openedAddresses() const { return m_opened; }
    /// The "redirect_uri" of the last opened address.
    QUrl redirectURI() const;
    /// Status of the loopback's answer to the last visit (0 until it came).
    int loopbackStatus() const { return m_loopbackStatus; }

private:
    void visit(const QUrl &authorizeURL);
    void callLoopback(const QUrl &address);

    QNetworkAccessManager m_network;
    Mode m_mode = Mode::FollowAuthorizePage;
    bool m_opens = true;
    std::function<QByteArray(const QString &)> m_callbackQuery;
    QList<QUrl> m_opened;
    int m_loopbackStatus = 0;
};

} // namespace quendel::test
