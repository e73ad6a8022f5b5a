/*
 * Lays out the bar where a question is typed and sent, and keeps its controls in step with the
 * chat. Edits, streaming, the account block and the setters for detail and permission all lead to
 * refresh, which works out editability, button, spinner and opacity afresh from the current state.
 * Return and the send button share submitTranscriptPrompt, which clears the prompt only once the
 * view model has taken the question. The static height functions turn the prompt font into the
 * input's inset and limits.
 */
#include "transcripts/chat/transcriptchatcomposer.h"

#include "core/applog.h"
#include "core/localizedtext.h"
#include "transcripts/chat/promptinputtextview.h"
#include "transcripts/chat/transcriptchatrequest.h"
#include "transcripts/chat/transcriptchatviewmodel.h"
#include "ui/design/activityindicator.h"
#include "ui/design/symbols.h"
#include "ui/design/focusring.h"
#include "ui/design/theme.h"
#include "ui/design/workspacecomposersurface.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace quendel {

namespace {

// Shared by the assistant mark, the send button and the spinner's offset, so they stay aligned if
// it changes.
constexpr int controlHeight = 44;

QFont promptFont()
{
    return Theme::uiFont(TranscriptChatComposer::promptFontSize);
}

int lineHeightOf(const QFont &font)
{
    // Rounded up so that limits built from it do not cut into a line: a spacing of 17.6 counts as
    // 18.
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}

/// The assistant's mark beside the input.
class AssistantMark : public QWidget {
public:
    explicit AssistantMark(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(24, controlHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        symbols::paint(painter, rect(), QStringLiteral("sparkles"), Theme::shared().color(palette::workspaceAssistantColor), 18);
    }
};

/// The "Ctrl+↵" capsule: how to send, for readers of the bar only (hidden from assistive technology).
class KeyHint : public QWidget {
public:
    explicit KeyHint(QWidget *parent)
        : QWidget(parent)
        , m_text(localizedText(QStringLiteral("Ctrl+\u21B5"), QStringLiteral("Ctrl+\u21B5")))
    {
        setFont(Theme::uiFont(11, QFont::Medium));
        setAccessibleName(QString());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Adds 8 pixels on each side of the text. The height also shapes the capsule, whose corner
        // radius is half of it.
        return {metrics.horizontalAdvance(m_text) + 16, metrics.height() + 16};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::shared().systemPrimary(0.06));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setPen(Theme::shared().color(palette::workspaceSecondaryTextColor));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

/// The round send button: the assistant colour with a white arrow when sending is possible, a
/// quiet arrow otherwise, and room for the spinner while an answer streams.
class SendButton : public QAbstractButton {
public:
    explicit SendButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(controlHeight, controlHeight);
        setCursor(Qt::PointingHandCursor);
        const QString label = localizedText(QStringLiteral("workspace.chat.send"), QStringLiteral("Send message"));
        setToolTip(label);
        setAccessibleName(label);
    }

    void setShowsArrow(bool shows)
    {
        // Set by refresh to the opposite of the streaming state, so the arrow and the spinner do
        // not lie on top of each other.
        m_showsArrow = shows;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = Theme::shared();
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? theme.color(palette::workspaceAssistantColor)
                                     : theme.color(palette::workspaceAssistantColor, 0.25));
        // One pixel in from the edge, which keeps the circle's smoothed rim from being cut off by
        // the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        if (!m_showsArrow)
            return;
        const QColor arrow = isEnabled() ? QColor(Qt::white) : theme.color(palette::workspaceSecondaryTextColor);
        // A 20 pixel box around the centre: in the 44 pixel button it runs from 12 to 32 both
        // ways.
        const QRectF label(QPointF(width() / 2.0 - 10, height() / 2.0 - 10), QSizeF(20, 20));
        symbols::paint(painter, label, QStringLiteral("arrow.up"), arrow, 14);
    }

private:
    bool m_showsArrow = true;
};

} // namespace

TranscriptChatComposer::TranscriptChatComposer(TranscriptChatViewModel &chat, QWidget *parent)
    : QWidget(parent)
    , m_chat(chat)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, barBottomPadding);
    m_bar = new QWidget(this);
    m_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    outer->addWidget(m_bar);
    m_surface = new WorkspaceComposerSurface(m_bar);
    // The surface belongs to no layout and must stay behind the controls that share the bar with
    // it.
    m_surface->lower();
    // Resizes of the bar reach the surface only through this filter; without it the background
    // would keep its initial size.
    m_bar->installEventFilter(this);

    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    row->addWidget(new AssistantMark(m_bar), 0, Qt::AlignVCenter);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(16);
    row->addLayout(controls, 1);

    m_input = new PromptInputTextView(PromptInputTextView::Configuration::Transcript, m_bar);
    const QFont font = promptFont();
    m_input->setFont(font);
    // The inset and both limits are derived from the very font given to the input. With another
    // font, the limits would no longer fit whole lines.
    m_input->setVerticalTextInset(promptInset(font));
    m_input->setHeightLimits(promptMinHeight(font), promptMaxHeight(font));
    m_input->setPlaceholder(localizedText(QStringLiteral("transcript.chat.placeholder"),
                                          QStringLiteral("Ask your transcript anything")));
    // The keyboard's ring follows the composer's rounded edge, not the text field's box inside it.
    m_input->setProperty(FocusRing::hostProperty, QVariant::fromValue<QObject *>(m_bar));
    m_bar->setProperty(FocusRing::radiusProperty, WorkspaceComposerSurface::cornerRadiusValue);
    auto *inputPadding = new QVBoxLayout;
    inputPadding->setContentsMargins(0, 8, 0, 8);
    inputPadding->addWidget(m_input);
    controls->addLayout(inputPadding, 1);

    auto *hint = new KeyHint(m_bar);
    auto *hintPadding = new QVBoxLayout;
    hintPadding->setContentsMargins(0, 0, 0, 8);
    // Pushes the hint to the bottom as the input grows, so it stays beside the last line and the
    // send button.
    hintPadding->addStretch();
    hintPadding->addWidget(hint);
    controls->addLayout(hintPadding);

    auto *send = new SendButton(m_bar);
    // Kept under its base type; refresh casts it back to SendButton, so no other kind of button
    // may be stored here.
    m_sendButton = send;
    controls->addWidget(send, 0, Qt::AlignBottom);
    m_progress = new ActivityIndicator(16, send);
    // Centres the 16 pixel spinner in the button: (44 - 16) / 2 = 14.
    m_progress->move((controlHeight - 16) / 2, (controlHeight - 16) / 2);
    // The spinner covers the middle of the button, so mouse events there have to pass through to
    // it.
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1.0);
    // The effect sits on the composer itself, so one opacity value dims the bar with everything in
    // it. The widget takes ownership of the effect.
    setGraphicsEffect(m_opacity);

    connect(m_input, &PromptInputTextView::submitted, this, &TranscriptChatComposer::submitTranscriptPrompt);
    connect(m_sendButton, &QAbstractButton::clicked, this, &TranscriptChatComposer::submitTranscriptPrompt);
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        // Runs before promptChanged, so a listener finds the controls already matching the new
        // text.
        refresh();
        Q_EMIT promptChanged();
    });
    connect(&m_chat, &TranscriptChatViewModel::isStreamingChanged, this, &TranscriptChatComposer::refresh);
    connect(&m_chat, &TranscriptChatViewModel::accountBlockedUntilChanged, this, &TranscriptChatComposer::refresh);
    connect(&Theme::shared(), &Theme::changed, this, &TranscriptChatComposer::applyTheme);
    applyTheme();
    refresh();
}

int TranscriptChatComposer::promptInset(const QFont &font)
{
    // Centres one line in 24 pixels, rounding down: a line of 18 gives 3, a line of 19 gives 2
    // (from 2.5), and a line of 30 would give -3 and is held at 0.
    return std::max(0, int(std::floor((24 - lineHeightOf(font)) / 2.0)));
}

int TranscriptChatComposer::promptMinHeight(const QFont &font)
{
    // Makes up for the pixel lost when the inset is rounded down: a line of 19 gives 19 + 4 = 23,
    // raised to 24. A line of 30 has no inset and keeps 30.
    return std::max(24, lineHeightOf(font) + 2 * promptInset(font));
}

int TranscriptChatComposer::promptMaxHeight(const QFont &font)
{
    // For a line of 18 with an inset of 3 this is 18 * promptMaxLines + 6 + 1. Without the last
    // pixel, QPlainTextEdit would scroll the first line away once the final line is reached.
    return lineHeightOf(font) * promptMaxLines + 2 * promptInset(font) + PromptInputTextView::roomBelowLastLine;
}

void TranscriptChatComposer::setDetailLoaded(bool loaded)
{
    m_detailLoaded = loaded;
    refresh();
}

void TranscriptChatComposer::setChatPermitted(bool permitted)
{
    m_chatPermitted = permitted;
    refresh();
}

void TranscriptChatComposer::setTranscriptUUID(const std::optional<QString> &uuid)
{
    // The controls are not refreshed here; submitTranscriptPrompt checks for the identifier at the
    // moment of sending.
    m_transcriptUUID = uuid;
}

QString TranscriptChatComposer::prompt() const
{
    return m_input->text();
}

void TranscriptChatComposer::setPrompt(const QString &prompt)
{
    // A changed text comes back through textChanged, so refresh and promptChanged follow by
    // themselves; an equal text triggers neither.
    m_input->setText(prompt);
}

bool TranscriptChatComposer::isPromptEditable() const
{
    return canChat() && !m_chat.isStreaming() && !m_chat.isAccountBlocked();
}

bool TranscriptChatComposer::canSend() const
{
    // Spaces and line breaks alone do not count as a question.
    return isPromptEditable() && !prompt().trimmed().isEmpty();
}

bool TranscriptChatComposer::submitTranscriptPrompt()
{
    // Brings the controls up to date first, so they agree with the decision below even if no
    // signal announced a change.
    refresh();
    // The input also emits submitted when it is empty or read-only, so this check, not the
    // disabled button, is what stops those cases.
    if (!canSend() || !m_transcriptUUID)
        return false;
    const QString question = prompt().trimmed();
    // Only the question's length goes into the log, not its words.
    log(QStringLiteral("Transcript prompt submitted. length=") + QString::number(questionLength(question)),
        AppLogLevel::Info, QStringLiteral("transcript"));
    // When the view model refuses the question, the prompt stays as typed and can be sent again.
    if (!m_chat.send(question, *m_transcriptUUID))
        return false;
    // Clearing works although the input may be read-only by now, since that state blocks only the
    // user's edits.
    setPrompt(QString());
    return true;
}

void TranscriptChatComposer::focusPrompt()
{
    m_input->setFocus(Qt::OtherFocusReason);
    // Typing then continues an existing draft, and a draft longer than the visible lines is
    // scrolled to its end.
    m_input->moveCursor(QTextCursor::End);
    m_input->ensureCursorVisible();
}

void TranscriptChatComposer::refresh()
{
    // Each value below is derived from the present state and not from the event that led here, so
    // repeated calls do no harm and their order does not matter.
    m_input->setEditable(isPromptEditable());
    m_sendButton->setEnabled(canSend());
    const bool streaming = m_chat.isStreaming();
    static_cast<SendButton *>(m_sendButton)->setShowsArrow(!streaming);
    m_progress->setVisible(streaming);
    // A blocked account dims the bar as a missing permission does: nothing can be asked.
    m_opacity->setOpacity(canChat() && !m_chat.isAccountBlocked() ? 1.0 : dimmedOpacity);
}

qreal TranscriptChatComposer::barOpacity() const
{
    return m_opacity->opacity();
}

bool TranscriptChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::Resize)
        m_surface->setGeometry(m_bar->rect());
    // The resize is only observed: the base filter lets the event go on to the bar, whose layout
    // still needs it.
    return QWidget::eventFilter(watched, event);
}

void TranscriptChatComposer::applyTheme()
{
    const Theme &theme = Theme::shared();
    m_input->setTextColor(theme.color(palette::workspacePrimaryTextColor));
    m_input->setPlaceholderColor(theme.color(palette::workspacePrimaryTextColor, 0.72));
    // The mark, the hint and the send button read the theme while painting, so they need a repaint
    // and no new colours from here.
    update();
}

} // namespace quendel
