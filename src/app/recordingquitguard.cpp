#include "app/recordingquitguard.h"

#include "app/recordingquestion.h"
#include "core/applog.h"
#include "core/localizedtext.h"
#include "recording/flow/recordingviewmodel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace quendel {
namespace {

QString text(const char *key, const char *english)
{
    return localizedText(QString::fromLatin1(key), QString::fromUtf8(english));
}

/// How long a quit waits for a start or pause under way before it stops what there is.
constexpr std::chrono::seconds operationWait{30};

} // namespace

RecordingQuitGuard::RecordingQuitGuard(RecordingViewModel &model, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_window(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

RecordingQuitGuard::~RecordingQuitGuard()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
    delete m_question;
}

bool RecordingQuitGuard::mayClose()
{
    if (m_quitConfirmed || !m_model.hasUnsentRecording())
        return true;
    ask();
    return false;
}

bool RecordingQuitGuard::eventFilter(QObject *watched, QEvent *event)
{
    // The quit request reaches the application object before any window is asked to close.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !mayClose())
        return true;
    return QObject::eventFilter(watched, event);
}

void RecordingQuitGuard::ask()
{
    if (m_stopping)
        return;
    if (m_question) {
        m_question->show();
        m_question->raise();
        m_question->activateWindow();
        return;
    }
    const bool recording = m_model.isRecording() || (m_model.isBusy() && m_model.hudState() != RecordingHUDState::Uploading);
    QMessageBox *question = makeRecordingQuestion(m_window, QStringLiteral("recordingQuitQuestion"), QMessageBox::Warning);
    m_question = question;
    QAbstractButton *stay = nullptr;
    QAbstractButton *leave = nullptr;
    if (recording) {
        question->setText(text("recording.quit.recording.title", "Quit while recording?"));
        question->setInformativeText(text("recording.quit.recording.message",
                                          "The recording stops and is kept. Quendel offers to send it the next time it starts."));
        stay = question->addButton(text("recording.quit.keep_recording", "Keep Recording"), QMessageBox::RejectRole);
        leave = question->addButton(text("recording.quit.stop_and_quit", "Stop and Quit"), QMessageBox::AcceptRole);
    } else {
        question->setText(text("recording.quit.unsent.title", "Quit with a recording not yet sent?"));
        question->setInformativeText(
            text("recording.quit.unsent.message", "The recording is kept. Quendel offers to send it the next time it starts."));
        stay = question->addButton(text("recording.quit.dont_quit", "Don't Quit"), QMessageBox::RejectRole);
        leave = question->addButton(text("recording.quit.quit", "Quit"), QMessageBox::AcceptRole);
    }
    stay->setObjectName(QStringLiteral("stay"));
    leave->setObjectName(QStringLiteral("leave"));
    question->setDefaultButton(qobject_cast<QPushButton *>(stay));
    question->setEscapeButton(stay);
    connect(question, &QMessageBox::buttonClicked, this, [this, leave](QAbstractButton *button) {
        if (button == leave)
            stopAndQuit();
    });
    question->open();
    Q_EMIT asked();
}

QCoro::Task<void> RecordingQuitGuard::stopAndQuit()
{
    const QPointer<RecordingQuitGuard> self(this);
    m_stopping = true;
    // A start or a pause under way ends first; an upload is simply left: its take stays, to be
    // offered at the next start, which removes the copy converted for it.
    while (m_model.isBusy() && m_model.hudState() != RecordingHUDState::Uploading) {
        auto waiting = qCoro(&m_model, &RecordingViewModel::isBusyChanged, operationWait);
        const auto changed = co_await std::move(waiting);
        if (!self)
            co_return;
        if (!changed)
            break;
    }
    if (m_model.isRecording()) {
        auto pausing = m_model.pause();
        co_await std::move(pausing);
        if (!self)
            co_return;
    }
    log(QStringLiteral("Quitting with an unsent recording; it is kept for the next start."), AppLogLevel::Info,
        QStringLiteral("recording"));
    quitNow();
}

void RecordingQuitGuard::quitNow()
{
    m_quitConfirmed = true;
    m_stopping = false;
    Q_EMIT quitConfirmed();
    if (m_window)
        m_window->close();
    QCoreApplication::quit();
}

} // namespace quendel
