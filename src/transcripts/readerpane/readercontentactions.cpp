/*
 * Draws the copy, like and dislike row and carries out its clicks on one stored content target.
 * setTarget() replaces that target and shows the row only while there is one; the actions read it
 * at the moment they run. Copying ends at the clipboard, a like goes to the library and waits for
 * its answer, and a dislike only hands a draft to the handler. The right to rate comes from the
 * reader state, which is asked on its changes and again at the click.
 */
#include "transcripts/readerpane/readercontentactions.h"

#include "core/localizedtext.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

namespace quendel {

bool copyTextToClipboard(const QString &text, TranscriptToastPresenter &toasts)
{
    const QString trimmed = text.trimmed();
    // The test comes before clear(), or a blank text would wipe what the user had copied earlier.
    if (trimmed.isEmpty())
        return false;
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(trimmed);
    toasts.show(localizedText(QStringLiteral("transcript.action.text_copied"), QStringLiteral("Text copied.")),
                TranscriptToast::Kind::Success);
    return true;
}

namespace {

// Each button carries its symbol's name in this dynamic property, so paintIcons() can draw the
// icon again in a new color without a separate table of buttons and symbols.
const char *const symbolProperty = "quendelSymbol";

QToolButton *actionButton(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setProperty(symbolProperty, symbol);
    button->setIconSize(QSize(15, 15));
    button->setFixedSize(32, 32);
    button->setAutoRaise(true);
    button->setToolTip(title);
    button->setAccessibleName(title);
    return button;
}

} // namespace

ReaderContentActions::ReaderContentActions(TranscriptReaderState &state, TranscriptToastPresenter &toasts,
                                           QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_toasts(toasts)
    , m_copy(actionButton(localizedText(QStringLiteral("transcript.action.copy"), QStringLiteral("Copy")),
                          QStringLiteral("doc.on.doc"), this))
    , m_like(actionButton(localizedText(QStringLiteral("transcript.action.like"), QStringLiteral("Like")),
                          QStringLiteral("hand.thumbsup"), this))
    , m_dislike(actionButton(localizedText(QStringLiteral("transcript.action.dislike"), QStringLiteral("Dislike")),
                             QStringLiteral("hand.thumbsdown"), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_copy);
    row->addWidget(m_like);
    row->addWidget(m_dislike);
    row->addStretch(1);
    connect(m_copy, &QToolButton::clicked, this, &ReaderContentActions::copyContent);
    connect(m_like, &QToolButton::clicked, this, &ReaderContentActions::likeContent);
    connect(m_dislike, &QToolButton::clicked, this, &ReaderContentActions::dislikeContent);
    connect(&state, &TranscriptReaderState::changed, this, &ReaderContentActions::refreshEnabled);
    connect(&Theme::shared(), &Theme::changed, this, &ReaderContentActions::paintIcons);
    // Both run once here because the signals above report only later changes.
    paintIcons();
    refreshEnabled();
}

void ReaderContentActions::paintIcons()
{
    const QColor color = Theme::shared().color(palette::workspacePrimaryTextColor, 0.86);
    for (QToolButton *button : {m_copy, m_like, m_dislike})
        button->setIcon(symbols::icon(button->property(symbolProperty).toString(), color));
}

void ReaderContentActions::setTarget(const std::optional<TranscriptContentTarget> &target)
{
    m_target = target;
    setVisible(target.has_value());
    refreshEnabled();
}

void ReaderContentActions::refreshEnabled()
{
    const bool canRate = m_state.canRateSelectedTranscript();
    m_like->setEnabled(canRate);
    m_dislike->setEnabled(canRate);
}

void ReaderContentActions::copyContent()
{
    if (m_target)
        copyTextToClipboard(m_target->text, m_toasts);
}

void ReaderContentActions::likeContent()
{
    // The right is checked again because this method is public and can be called without the
    // button.
    if (m_target && m_state.canRateSelectedTranscript())
        sendLike(*m_target);
}

// Takes the target by value: the coroutine keeps its own copy, so a setTarget() during the wait
// cannot change or invalidate what is being rated.
QCoro::Task<void> ReaderContentActions::sendLike(TranscriptContentTarget target)
{
    QPointer<ReaderContentActions> self(this);
    auto rating = m_state.library().rateTranscript(target.transcriptUUID, target.type, TranscriptContentRating::Like,
                                                   std::nullopt);
    const bool accepted = co_await std::move(rating);
    // The row may be destroyed while the request runs; `self` is then null and m_toasts, a member
    // of the row, is not touched. A rating that is not accepted ends without a toast.
    if (self && accepted)
        m_toasts.show(localizedText(QStringLiteral("feedback.thanks"), QStringLiteral("Thanks for the feedback.")),
                      TranscriptToast::Kind::Success);
}

void ReaderContentActions::dislikeContent()
{
    // The handler is tested too, since calling an empty std::function throws.
    if (!m_target || !m_state.canRateSelectedTranscript() || !m_feedbackDraft)
        return;
    // The fresh id keeps two drafts for the same content unequal, as their comparison includes it.
    m_feedbackDraft(TranscriptFeedbackDraft{QUuid::createUuid(), m_target->transcriptUUID, m_target->type,
                                            feedbackTypeTitle(m_target->type)});
}

} // namespace quendel
