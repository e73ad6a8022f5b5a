#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QShortcut;

namespace quendel {

class ActivityIndicator;
class AuthManager;

/// The signed-out screen: a centred card with the product mark and name, the sign-in button, a
/// waiting row with Cancel while the browser sign-in runs, and an error banner while the session
/// manager holds an error message. It only reads the manager's published state.
class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(AuthManager &authManager, QWidget *parent = nullptr);

    QPushButton *signInButton() const { return m_signInButton; }
    QWidget *waitingRow() const { return m_waitingRow; }
    ActivityIndicator *activityIndicator() const { return m_activityIndicator; }
    QWidget *errorBanner() const { return m_errorBanner; }
    QLabel *errorLabel() const { return m_errorLabel; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void startSignIn();
    void updateFromSession();
    void updateCardStyle();

    AuthManager &m_authManager;
    QWidget *m_card = nullptr;
    QPushButton *m_signInButton = nullptr;
    QWidget *m_waitingRow = nullptr;
    ActivityIndicator *m_activityIndicator = nullptr;
    QWidget *m_errorBanner = nullptr;
    QLabel *m_errorLabel = nullptr;
    QShortcut *m_cancelShortcut = nullptr;
};

} // namespace quendel
