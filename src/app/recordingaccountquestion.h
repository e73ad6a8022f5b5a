#pragma once

#include "recording/takerecord.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

class QWidget;

namespace quendel {

class RecordingViewModel;

/// Asks, in the main window, before a take recorded as one account is sent as another: send it
/// there, or keep it (it stays, to be sent later). Installed as the recording view model's
/// account question. Main thread.
class RecordingAccountQuestion : public QObject {
    Q_OBJECT
public:
    RecordingAccountQuestion(RecordingViewModel &model, QWidget *window, QObject *parent = nullptr);
    ~RecordingAccountQuestion() override;

    /// The open question; none while nothing is asked.
    QMessageBox *question() const { return m_question; }

Q_SIGNALS:
    void asked();

private:
    QCoro::Task<bool> ask(RecordingAccount recordedAs, RecordingAccount signedInAs);

    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_question;
};

} // namespace quendel
