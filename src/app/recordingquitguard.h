#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

class QWidget;

namespace quendel {

class RecordingViewModel;

/// Asks before the application quits, or its main window closes, while a recording exists that
/// has not been sent: keep recording, or stop and keep the recording, which the next start offers
/// for sending. Nothing recorded is discarded here. Filters the application's quit request and is
/// asked by the main window before it closes. Main thread.
class RecordingQuitGuard : public QObject {
    Q_OBJECT
public:
    /// `window` is where the question shows and what closes once the quit is confirmed.
    RecordingQuitGuard(RecordingViewModel &model, QWidget *window, QObject *parent = nullptr);
    ~RecordingQuitGuard() override;

    /// Whether the window may close now; when not, the question is shown (or brought back).
    bool mayClose();
    /// The open question; none while nothing is asked.
    QMessageBox *question() const { return m_question; }

Q_SIGNALS:
    /// The question appeared.
    void asked();
    /// The user confirmed and what had to stop has stopped: the window closes and the
    /// application quits.
    void quitConfirmed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ask();
    QCoro::Task<void> stopAndQuit();
    void quitNow();

    RecordingViewModel &m_model;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_question;
    bool m_stopping = false;
    bool m_quitConfirmed = false;
};

} // namespace quendel
