/*
 * Builds the bug report window and keeps its widgets in step with the report model. Model changes
 * and sign-in changes all lead to refresh(), which derives every visible state anew, so the
 * handlers never set labels or buttons themselves. Showing the window reads the log tail into the
 * model, and the preview follows from the model's signals. Sending runs as a detached coroutine
 * that holds the window only weakly; the destructor leaves a busy model alive until its send has
 * ended.
 */
#include "account/reportbugview.h"

#include "account/reportbugviewmodel.h"
#include "account/viewhelpers.h"
#include "ui/design/textcolor.h"
#include "core/localizedtext.h"
#include "session/authmanager.h"
#include "ui/design/activityindicator.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr qreal calloutSize = 12;

// Labels wrap by default, so long notes and error texts grow downwards instead of widening the
// window.
QLabel *textLabel(const QString &text, qreal size, QFont::Weight weight, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Theme::uiFont(size, weight));
    return label;
}

} // namespace

ReportBugView::ReportBugView(AuthManager &authManager, const ServiceHosts &hosts, QWidget *parent)
    : QWidget(parent)
    , m_authManager(&authManager)
    // Not a child: a send that is running when the window goes must finish (see the destructor).
    , m_model(new ReportBugViewModel(authManager, hosts))
{
    setObjectName(QString::fromLatin1(windowIdentifier));
    setWindowTitle(localizedText(QStringLiteral("report.title"), QStringLiteral("Report a bug")));
    setMinimumSize(640, 520);
    resize(720, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(textLabel(localizedText(QStringLiteral("report.title"), QStringLiteral("Report a bug")), 20,
                                QFont::DemiBold, this));
    QLabel *privacy = textLabel(
        localizedText(QStringLiteral("report.privacy_note"),
                      QStringLiteral("This report will include device information, app version/build, account "
                                     "identifiers (user UUID/email), network details (IP), and recent app logs. "
                                     "Review the preview below before sending.")),
        calloutSize, QFont::Normal, this);
    setTextColor(privacy, palette::workspaceSecondaryTextColor);
    layout->addWidget(privacy);
    m_signInNote = textLabel(localizedText(QStringLiteral("report.sign_in_required"),
                                           QStringLiteral("Sign in to send a bug report.")),
                             calloutSize, QFont::Normal, this);
    setTextColor(m_signInNote, QColor(0xFF, 0x3B, 0x30));
    layout->addWidget(m_signInNote);

    auto *logs = new QVBoxLayout;
    logs->setSpacing(8);
    auto *logsHeader = new QHBoxLayout;
    logsHeader->setSpacing(8);
    logsHeader->addWidget(textLabel(localizedText(QStringLiteral("report.logs_preview"), QStringLiteral("Logs preview")),
                                    calloutSize, QFont::DemiBold, this));
    m_truncated = textLabel(localizedText(QStringLiteral("report.logs_preview.truncated"), QStringLiteral("Last 200 KB")),
                            11, QFont::Normal, this);
    // This label shares a row with a stretch, where a wrapping label could be squeezed onto
    // several lines.
    m_truncated->setWordWrap(false);
    setTextColor(m_truncated, palette::workspaceSecondaryTextColor);
    logsHeader->addWidget(m_truncated);
    logsHeader->addStretch(1);
    logs->addLayout(logsHeader);
    m_preview = new QPlainTextEdit(this);
    m_preview->setReadOnly(true);
    // Must follow setReadOnly(), which chooses interaction flags of its own and would drop the
    // selection by keyboard set here.
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_preview->setFont(mono);
    // The Tab key skips the preview and moves between the buttons; a click still focuses it for
    // selecting text.
    m_preview->setFocusPolicy(Qt::ClickFocus);
    logs->addWidget(m_preview, 1);
    layout->addLayout(logs, 1);

    m_status = textLabel(QString(), calloutSize, QFont::Normal, this);
    setTextColor(m_status, QColor(0x28, 0xA7, 0x45));
    layout->addWidget(m_status);
    m_error = textLabel(QString(), calloutSize, QFont::Normal, this);
    setTextColor(m_error, QColor(0xFF, 0x3B, 0x30));
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), this);
    m_send = new QPushButton(this);
    // The indicator is a child of the button and in no layout, so refresh() has to place it by
    // hand.
    m_sendingIndicator = new ActivityIndicator(11, m_send);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_send);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_send, &QPushButton::clicked, this, &ReportBugView::send);
    connect(&authManager, &AuthManager::isAuthenticatedChanged, this, &ReportBugView::refresh);
    // The list needs one common type, so a signal added here must take no arguments like the
    // others.
    for (const auto signal : {&ReportBugViewModel::logPreviewChanged, &ReportBugViewModel::isLogPreviewTruncatedChanged,
                              &ReportBugViewModel::isSendingChanged, &ReportBugViewModel::statusMessageChanged,
                              &ReportBugViewModel::errorMessageChanged})
        connect(m_model, signal, this, &ReportBugView::refresh);
    // No signal has fired yet, and until this call the Send button has no text and the notes have
    // no proper visibility.
    refresh();
}

// While a send runs, the next isSendingChanged marks its end. The model emits it from inside
// sendReport(), which still has to return its result, so the deletion must be deferred with
// deleteLater() and not happen in the signal.
ReportBugView::~ReportBugView()
{
    // A running send keeps its model (and its report file's clean-up) until it ends.
    if (m_model->isSending())
        connect(m_model, &ReportBugViewModel::isSendingChanged, m_model, &QObject::deleteLater);
    else
        delete m_model;
}

void ReportBugView::loadLogPreview()
{
    // Before the first read the preview shows the model's loading text. Sending does not use this
    // text: the model reads the log again with a limit of its own.
    const LogTail tail = ReportBugViewModel::readLogTail(ReportBugViewModel::logPreviewLimit);
    m_model->setLogPreview(tail.text);
    m_model->setLogPreviewTruncated(tail.truncated);
}

void ReportBugView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadLogPreview();
}

void ReportBugView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape follows the Cancel button: during a send it does nothing, yet the key is still
        // consumed and does not reach the parent class.
        if (m_cancel->isEnabled())
            close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return obeys the same condition as the Send button, so it cannot send while signed out
        // or start a second send.
        if (m_send->isEnabled())
            send();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReportBugView::send()
{
    // Not tied to the window: the send finishes even when the window is closed meanwhile.
    QPointer<ReportBugView> window(this);
    // The lambda captures nothing on purpose. Parameters are copied into the coroutine's frame,
    // whereas captures live in the lambda object, which is gone once send() returns. The raw model
    // pointer stays valid during the send because the destructor spares a sending model.
    auto sending = [](QPointer<ReportBugView> window, ReportBugViewModel *model) -> QCoro::Task<void> {
        const bool sent = co_await model->sendReport();
        // After a failure the window stays open with the error; if it was destroyed meanwhile, the
        // guarded pointer is null.
        if (sent && window)
            window->close();
    };
    // The returned task is dropped, but a QCoro coroutine already started keeps running to its end
    // without it.
    sending(window, m_model);
}

void ReportBugView::refresh()
{
    const bool signedIn = m_authManager && m_authManager->isAuthenticated();
    const bool sending = m_model->isSending();
    m_signInNote->setVisible(!signedIn);
    // Setting the text again would reset the selection and the scroll position, so unrelated
    // changes, such as the start of a send, must leave it alone.
    if (m_preview->toPlainText() != m_model->logPreview())
        m_preview->setPlainText(m_model->logPreview());
    m_truncated->setVisible(m_model->isLogPreviewTruncated());
    m_status->setText(m_model->statusMessageText());
    // Visibility follows the presence of a message, so an unused label takes no space in the
    // layout.
    m_status->setVisible(m_model->statusMessage().has_value());
    m_error->setText(m_model->errorMessageText());
    m_error->setVisible(m_model->errorMessage().has_value());
    m_cancel->setEnabled(!sending);
    m_send->setEnabled(signedIn && !sending);
    // The leading spaces make room for the indicator at the button's left edge.
    m_send->setText(sending ? QStringLiteral("     ") + localizedText(QStringLiteral("common.sending"), QStringLiteral("Sending..."))
                            : localizedText(QStringLiteral("common.send"), QStringLiteral("Send")));
    m_sendingIndicator->setVisible(sending);
    // Centres the indicator by the button's preferred height: with a hint of 30 px and an
    // indicator of 11 px, it starts at (30 - 11) / 2 = 9.
    m_sendingIndicator->move(10, (m_send->sizeHint().height() - m_sendingIndicator->height()) / 2);
}

} // namespace quendel
