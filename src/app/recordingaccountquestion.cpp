#include "app/recordingaccountquestion.h"

#include "app/recordingquestion.h"
#include "core/localizedtext.h"
#include "recording/flow/recordingviewmodel.h"

#include <QAbstractButton>
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QPushButton>
#include <QWidget>
#include <memory>

namespace quendel {
namespace {

QString text(const char *key, const char *english, const QStringList &arguments = {})
{
    return localizedText(QString::fromLatin1(key), QString::fromUtf8(english), arguments);
}

/// How the user knows the account: its e-mail address, else its identifier.
QString accountName(const RecordingAccount &account)
{
    return account.email.isEmpty() ? account.id : account.email;
}

} // namespace

RecordingAccountQuestion::RecordingAccountQuestion(RecordingViewModel &model, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    const QPointer<RecordingAccountQuestion> self(this);
    model.setAccountQuestion([self](RecordingAccount recordedAs, RecordingAccount signedInAs) -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return self->ask(std::move(recordedAs), std::move(signedInAs));
    });
}

RecordingAccountQuestion::~RecordingAccountQuestion()
{
    delete m_question;
}

QCoro::Task<bool> RecordingAccountQuestion::ask(RecordingAccount recordedAs, RecordingAccount signedInAs)
{
    delete m_question;
    QMessageBox *question =
        makeRecordingQuestion(m_window, QStringLiteral("recordingAccountQuestion"), QMessageBox::Question);
    m_question = question;
    question->setText(text("recording.account.title", "Send this recording to another account?"));
    question->setInformativeText(text("recording.account.message",
                                      "This recording was made while signed in as %1. You are signed in as %2 now. "
                                      "Send it to %2, or keep it to send later.",
                                      {accountName(recordedAs), accountName(signedInAs)}));
    QAbstractButton *keep = question->addButton(text("recording.account.keep", "Keep"), QMessageBox::RejectRole);
    QAbstractButton *send = question->addButton(text("recording.account.send", "Send"), QMessageBox::AcceptRole);
    keep->setObjectName(QStringLiteral("keep"));
    send->setObjectName(QStringLiteral("send"));
    question->setDefaultButton(qobject_cast<QPushButton *>(keep));
    question->setEscapeButton(keep);

    // Settled once: by the answer, or as "keep" when the question goes unanswered.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    const auto settle = [answer](bool value) {
        if (answer->future().isFinished())
            return;
        answer->addResult(value);
        answer->finish();
    };
    connect(question, &QMessageBox::buttonClicked, this,
            [settle, send](QAbstractButton *button) { settle(button == send); });
    connect(question, &QObject::destroyed, this, [settle] { settle(false); });
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    question->open();
    Q_EMIT asked();
    const QFuture<bool> answered = answer->future();
    co_return co_await answered;
}

} // namespace quendel
