#include "transcripts/chat/transcriptchatthread.h"

#include "core/localizedtext.h"
#include "transcripts/chat/transcriptchatmessagerow.h"
#include "transcripts/chat/transcriptchatviewmodel.h"
#include "ui/design/palette.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quendel {

namespace {

/// The notice's panel: a rounded rectangle tinted with the error colour, outlined in it.
class ChatNoticePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(theme.color(palette::workspaceRecordingColor, 0.55), 1));
        painter.setBrush(theme.color(palette::workspaceRecordingColor, theme.isDark() ? 0.16 : 0.08));
        painter.drawRoundedRect(shape, 10, 10);
    }
};

} // namespace

TranscriptChatThread::TranscriptChatThread(TranscriptChatViewModel &chat, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_chat(chat)
    , m_clock(clock)
    , m_layout(new QVBoxLayout(this))
    , m_notice(new ChatNoticePanel(this))
    , m_errorLine(new QLabel(m_notice))
    , m_retry(new WorkspaceActionButton(localizedText(QStringLiteral("transcript.chat.retry"), QStringLiteral("Retry")),
                                        false, m_notice))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(rowSpacing);
    m_layout->setAlignment(Qt::AlignTop);

    m_notice->setObjectName(QStringLiteral("transcriptChatNotice"));
    auto *noticeLayout = new QHBoxLayout(m_notice);
    noticeLayout->setContentsMargins(14, 10, 10, 10);
    noticeLayout->setSpacing(12);
    m_errorLine->setFont(Theme::uiFont(13));
    m_errorLine->setWordWrap(true);
    m_errorLine->setTextFormat(Qt::PlainText);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noticeLayout->addWidget(m_errorLine, 1, Qt::AlignVCenter);
    m_retry->setObjectName(QStringLiteral("transcriptChatRetry"));
    noticeLayout->addWidget(m_retry, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_notice);
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_chat.retry(); });

    connect(&m_chat, &TranscriptChatViewModel::messagesChanged, this, &TranscriptChatThread::syncRows);
    connect(&m_chat, &TranscriptChatViewModel::errorMessageChanged, this, &TranscriptChatThread::syncError);
    connect(&m_chat, &TranscriptChatViewModel::canRetryChanged, this, &TranscriptChatThread::syncError);
    connect(&Theme::shared(), &Theme::changed, this, &TranscriptChatThread::applyTheme);
    applyTheme();
    syncRows();
    syncError();
}

QList<TranscriptChatMessageRow *> TranscriptChatThread::rows() const
{
    return m_order;
}

void TranscriptChatThread::syncRows()
{
    QList<TranscriptChatMessageRow *> order;
    QHash<QUuid, TranscriptChatMessageRow *> rows;
    for (const TranscriptChatMessage &message : m_chat.messages()) {
        TranscriptChatMessageRow *row = m_rows.take(message.id);
        if (row) {
            row->setMessage(message);
        } else {
            const auto copy = [this](const QString &text) {
                if (m_copy)
                    m_copy(text);
            };
            row = new TranscriptChatMessageRow(message, copy, m_clock, this);
        }
        rows.insert(message.id, row);
        order.append(row);
    }
    for (TranscriptChatMessageRow *gone : std::as_const(m_rows)) {
        m_layout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    if (order != m_order) {
        for (TranscriptChatMessageRow *row : order)
            m_layout->removeWidget(row);
        for (qsizetype i = 0; i < order.size(); ++i)
            m_layout->insertWidget(int(i), order[i]);
    }
    m_rows = std::move(rows);
    m_order = std::move(order);
    showFailureOnce();
}

void TranscriptChatThread::syncError()
{
    const auto &error = m_chat.errorMessage();
    m_errorLine->setText(error.value_or(QString()));
    m_retry->setVisible(m_chat.canRetry());
    m_notice->setVisible(error.has_value());
    showFailureOnce();
}

void TranscriptChatThread::showFailureOnce()
{
    // An answer that failed before any text arrived holds only the failure's placeholder; while the
    // notice reports that failure below the question, the placeholder's bubble would say it twice.
    const QString placeholder = localizedText(QStringLiteral("transcript.chat.response_failed"),
                                              QStringLiteral("Unable to load response."));
    const TranscriptChatMessages &messages = m_chat.messages();
    for (qsizetype i = 0; i < m_order.size() && i < messages.size(); ++i) {
        const TranscriptChatMessage &message = messages[i];
        const bool failedAnswer = m_chat.errorMessage() && i == messages.size() - 1 &&
                                  message.role == TranscriptChatMessage::Role::Assistant && !message.isStreaming &&
                                  message.text == placeholder;
        // Folded rather than hidden, so the rows keep their places and nothing in it takes the focus.
        m_order[i]->setMaximumHeight(failedAnswer ? 0 : QWIDGETSIZE_MAX);
        m_order[i]->setEnabled(!failedAnswer);
    }
}

void TranscriptChatThread::applyTheme()
{
    QPalette text = m_errorLine->palette();
    text.setColor(QPalette::WindowText, Theme::shared().color(palette::workspacePrimaryTextColor));
    m_errorLine->setPalette(text);
    m_notice->update();
}

} // namespace quendel
