#pragma once

#include "core/serialworker.h"
#include "recording/recordingsessioncontrolling.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <QList>

class QWidget;

namespace quendel {

class AuthManager;
class RecordingViewModel;

/// At start, finds what interrupted takes left in the recordings folder, removes what is spent
/// (records of takes whose segments are gone, copies converted for earlier sends), makes one
/// recording of what each take can read, and offers them one after another in the main window
/// once the user is signed in, each with its own length and start: Send (the usual send path; the
/// next offer waits until that send is done or the take is kept for its account), Discard (its
/// files go), or Later (it is offered again at the next start). Main thread; the mixing and the
/// removals run on a worker.
class RecordingRecoveryOffer : public QObject {
    Q_OBJECT
public:
    RecordingRecoveryOffer(RecordingViewModel &model, AuthManager &authManager, QWidget *window, QObject *parent = nullptr);
    ~RecordingRecoveryOffer() override;

    /// Looks at the folder now, before any new recording can begin there.
    void start();
    /// The offer on screen; none while nothing is offered.
    QMessageBox *offer() const { return m_offer; }
    /// The file of the recording offered (or to be offered) now; empty when there is none.
    QString recoveredPath() const;

Q_SIGNALS:
    void offered();
    /// Nothing (more) to offer: none was found, it could not be read, or the user answered.
    void finished();

private:
    /// One take made into one file, as it is offered.
    struct Recovered {
        QString path;
        double seconds = 0;
        RecordedSpan span;
        QString takeRecordPath;
        std::optional<RecordingAccount> account;
    };

    QCoro::Task<void> recover();
    /// Offers the next take once the user is signed in and the recording panel is free; says
    /// `finished` when none is left.
    void offerNext();
    void showOffer();
    void answer(bool send, bool discard);

    RecordingViewModel &m_model;
    AuthManager &m_authManager;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_offer;
    /// Still to be offered, oldest first; the first is the one on screen.
    QList<Recovered> m_takes;
    QList<QMetaObject::Connection> m_waits;
    SerialWorker m_worker{QStringLiteral("io.tarnelo.quendel.recovery")};
};

} // namespace quendel
