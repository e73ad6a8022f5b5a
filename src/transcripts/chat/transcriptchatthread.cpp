#include "transcripts/chat/transcriptchatthread.h"

#include "transcripts/chat/transcriptchatmessagerow.h"
#include "transcripts/chat/transcriptchatviewmodel.h"
#include "ui/design/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quendel {

TranscriptChatThread::TranscriptChatThread(TranscriptChatViewModel &chat, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_chat(chat)
    , m_clock(clock)
    , m_layout(new QVBoxLayout(this))
    , m_errorLine(new QLabel(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(rowSpacing);
    m_layout->setAlignment(Qt::AlignTop);
    m_errorLine->setFont(Theme::uiFont(11));
    m_errorLine->setWordWrap(true);
    m_errorLine->setTextFormat(Qt::PlainText);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette red = m_errorLine->palette();
    QColor errorColor(Qt::red);
    errorColor.setAlphaF(0.85f);
    red.setColor(QPalette::WindowText, errorColor);
    m_errorLine->setPalette(red);
    m_layout->addWidget(m_errorLine);

    connect(&m_chat, &TranscriptChatViewModel::messagesChanged, this, &TranscriptChatThread::syncRows);
    connect(&m_chat, &TranscriptChatViewModel::errorMessageChanged, this, &TranscriptChatThread::syncError);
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
}

void TranscriptChatThread::syncError()
{
    const auto &error = m_chat.errorMessage();
    m_errorLine->setText(error.value_or(QString()));
    m_errorLine->setVisible(error.has_value());
}

} // namespace quendel
