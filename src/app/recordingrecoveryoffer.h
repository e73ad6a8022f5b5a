#pragma once

#include "core/serialworker.h"
#include "recording/recordingsessioncontrolling.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

class QWidget;

namespace quendel {

class AuthManager;
class RecordingViewModel;

/// At start, finds what an interrupted recording left in the recordings folder, makes one
/// recording of what can be read, and offers it in the main window once the user is signed in:
/// Send (the usual send path), Discard (its files go), or Later (it is offered again at the next
/// start). Main thread; the mixing runs on a worker.
class RecordingRecoveryOffer : public QObject {
    Q_OBJECT
public:
    RecordingRecoveryOffer(RecordingViewModel &model, AuthManager &authManager, QWidget *window, QObject *parent = nullptr);
    ~RecordingRecoveryOffer() override;

    /// Looks at the folder now, before any new recording can begin there.
    void start();
    /// The offer on screen; none while nothing is offered.
    QMessageBox *offer() const { return m_offer; }
    /// The recovered recording's file; empty until one is made.
    QString recoveredPath() const { return m_path; }

Q_SIGNALS:
    void offered();
    /// Nothing (more) to offer: none was found, it could not be read, or the user answered.
    void finished();

private:
    QCoro::Task<void> recover();
    void showOffer();

    RecordingViewModel &m_model;
    AuthManager &m_authManager;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_offer;
    QString m_path;
    double m_seconds = 0;
    RecordedSpan m_span;
    QMetaObject::Connection m_waitForSignIn;
    SerialWorker m_worker{QStringLiteral("io.tarnelo.quendel.recovery")};
};

} // namespace quendel
