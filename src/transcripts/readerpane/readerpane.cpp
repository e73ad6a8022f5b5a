/*
 * Shows the selected transcript as one of four stacked pages: empty, loading, failed or content.
 * Changes of the reader state lead to refresh(), which picks the page through stateFor() and, for
 * content only, goes on to rebuildContent() and the target of the action row. rebuildContent()
 * describes the wanted view by a key and replaces the current view only when the key differs, so
 * unrelated changes leave it alone. The utterance view comes from a factory the window sets, with
 * plain text as the fallback; the chat thread sits below in a slot of its own.
 */
#include "transcripts/readerpane/readerpane.h"

#include "core/localizedtext.h"
#include "markdown/transcriptmarkdownview.h"
#include "transcripts/chat/transcriptchatscrollbehavior.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/reader/transcriptprocessingeffect.h"
#include "transcripts/readerpane/readercontentactions.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "ui/design/activityindicator.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"
#include "ui/design/themefollowing.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace quendel {

namespace {

/// The background of the reader's surfaces.
QColor readerSurfaceColor(qreal opacity = 1.0)
{
    // Read from the theme on each call, so a repaint is enough to follow a change between light
    // and dark.
    QColor color = Theme::shared().isDark() ? QColor(19, 21, 28) : QColor::fromRgbF(0.985f, 0.986f, 0.993f);
    color.setAlphaF(float(opacity));
    return color;
}

/// The soft fade under the header: the reader surface fading out over 8 px; it takes no clicks.
class HeaderFade : public QWidget {
public:
    explicit HeaderFade(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(ReaderPane::headerFadeHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        // The same color is used at each stop and only its opacity falls: full at the top, 72 % at
        // 35 % of the height, nothing at the bottom. At a height of 8 px the middle stop lies 2.8
        // px down.
        gradient.setColorAt(0, readerSurfaceColor());
        gradient.setColorAt(0.35, readerSurfaceColor(0.72));
        gradient.setColorAt(1, readerSurfaceColor(0));
        painter.fillRect(rect(), gradient);
    }
};

QLabel *label(const QString &text, qreal size, QFont::Weight weight, const DynamicColor &color, QWidget *parent)
{
    auto *result = plainLabel(text, parent);
    result->setFont(Theme::uiFont(size, weight));
    result->setAlignment(Qt::AlignCenter);
    result->setWordWrap(true);
    setTextColor(result, color);
    return result;
}

QLabel *symbolLabel(const QString &name, QWidget *parent)
{
    auto *result = new QLabel(parent);
    showThemedSymbol(result, name, palette::workspaceSecondaryTextColor, 20);
    result->setAlignment(Qt::AlignCenter);
    return result;
}

/// A page of centred messages (the empty and failed states).
QWidget *messagePage(const QString &symbol, const QString &title, QLabel *detail, int spacing)
{
    // The page has no parent yet; adding it to the stack gives it one. The equal stretches above
    // and below keep the messages vertically centred.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 12, 24, 12);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    layout->addWidget(symbolLabel(symbol, page));
    layout->addWidget(label(title, 15, QFont::DemiBold, palette::workspacePrimaryTextColor, page));
    // `detail` arrives without a parent and belongs to the page from here on. The caller may keep
    // its pointer to change the text later, as the pane does with m_failedMessage.
    detail->setParent(page);
    layout->addWidget(detail);
    layout->addStretch(1);
    return page;
}

} // namespace

ReaderPane::ReaderPane(TranscriptReaderState &state, TranscriptToastPresenter &toasts, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_toasts(toasts)
    , m_stack(new QStackedWidget(this))
    , m_failedMessage(label(QString(), 13, QFont::Normal, palette::workspaceSecondaryTextColor, nullptr))
    , m_scroll(new QScrollArea)
    , m_column(new QWidget)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    // refresh() uses the numeric value of State as the page index, so the pages must be added in
    // the order of that enum: empty, loading, failed, content.
    m_stack->addWidget(messagePage(
        QStringLiteral("text.bubble"),
        localizedText(QStringLiteral("transcript.empty.title"), QStringLiteral("Select a transcript to view details.")),
        label(localizedText(QStringLiteral("transcript.empty.subtitle"),
                            QStringLiteral("Pick one from the list or search to get started.")),
              13, QFont::Normal, palette::workspaceSecondaryTextColor, nullptr),
        12));

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(24, 18, 24, 18);
    loadingLayout->setSpacing(8);
    loadingLayout->addStretch(1);
    auto *spinner = new ActivityIndicator(16, loading);
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingLayout->addWidget(label(localizedText(QStringLiteral("transcript.loading"), QStringLiteral("Loading transcript...")),
                                   17, QFont::Normal, palette::workspaceSecondaryTextColor, loading));
    loadingLayout->addStretch(1);
    m_stack->addWidget(loading);

    m_stack->addWidget(messagePage(
        QStringLiteral("exclamationmark.triangle"),
        localizedText(QStringLiteral("transcript.load_failed"), QStringLiteral("Unable to load transcript.")),
        m_failedMessage, 10));

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setSpacing(16);
    // The view that rebuildContent() swaps has a layout of its own, so replacing it cannot disturb
    // the order of the action row and the chat below it.
    m_contentSlot = new QVBoxLayout;
    m_contentSlot->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->addLayout(m_contentSlot);
    m_actions = new ReaderContentActions(state, toasts, m_column);
    m_columnLayout->addWidget(m_actions);
    m_chatSlot = new QVBoxLayout;
    m_chatSlot->setContentsMargins(0, 18, 0, 0);
    m_chatSlot->setSpacing(12);
    m_columnLayout->addLayout(m_chatSlot);
    m_columnLayout->addSpacing(16);
    m_columnLayout->addStretch(1);
    // The scroll area stretches its widget to the full width, so the column sits in a wrapper that
    // takes the stretch. Once the wrapper is wider than the maximum, the layout centres the column
    // in it.
    m_column->setMaximumWidth(readerMaxWidth);
    auto *centring = new QWidget;
    auto *centringLayout = new QHBoxLayout(centring);
    centringLayout->setContentsMargins(0, 0, 0, 0);
    centringLayout->addWidget(m_column);
    m_scroll->setWidget(centring);
    m_stack->addWidget(m_scroll);
    // The fade is in no layout: it lies over the stack, which is why it is raised here and gets
    // its geometry in resizeEvent().
    m_fade = new HeaderFade(this);
    m_fade->raise();

    connect(&state, &TranscriptReaderState::changed, this, &ReaderPane::refresh);
    m_chatScroll = new TranscriptChatScrollBehavior(m_scroll);
    m_chatScroll->setTopTarget(m_column);
    // A jump to the top stops following the chat; it glides unless motion is reduced.
    connect(&state, &TranscriptReaderState::transcriptTopScrollRequestChanged, this, [this] {
        // The animation is set before the request so that this very jump uses the current motion
        // setting: 0 ms with reduced motion, otherwise 150 ms.
        m_chatScroll->setNavigationAnimation(Theme::shared().reduceMotion() ? std::chrono::milliseconds(0)
                                                                             : std::chrono::milliseconds(150));
        m_chatScroll->setTopScrollRequest(m_state.transcriptTopScrollRequest());
    });
    // The fade picks its colors while painting, so a theme change needs no more than a repaint.
    connect(&Theme::shared(), &Theme::changed, m_fade, qOverload<>(&QWidget::update));
    refresh();
}

QString ReaderPane::failedMessage() const
{
    return m_failedMessage->text();
}

void ReaderPane::setUtterancesViewFactory(UtterancesViewFactory factory)
{
    m_factory = std::move(factory);
    // The content itself has not changed, so without this reset refresh() would find an equal key
    // and keep the view made the earlier way. Outside the content state the empty key simply waits
    // for the next rebuild.
    m_contentKey.reset();
    refresh();
}

void ReaderPane::setChatThread(QWidget *thread)
{
    // takeAt() hands over the layout item but does not delete its widget, so both are disposed of
    // here. The widget hides at once because deleteLater() waits for the event loop. `thread` must
    // therefore not be the widget already in the slot; null leaves the slot empty.
    while (QLayoutItem *item = m_chatSlot->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (thread)
        m_chatSlot->addWidget(thread);
}

void ReaderPane::setFeedbackDraftHandler(std::function<void(const TranscriptFeedbackDraft &)> handler)
{
    m_actions->setFeedbackDraftHandler(std::move(handler));
}

ReaderPane::State ReaderPane::stateFor(bool isDetailLoading, bool hasDetail, bool hasError)
{
    // The order sets the priority: loading hides a detail that is already there, and a loaded
    // detail hides an error. Only with neither does the error decide between failed and empty.
    if (isDetailLoading)
        return State::Loading;
    if (hasDetail)
        return State::Content;
    return hasError ? State::Failed : State::Empty;
}

int ReaderPane::horizontalPadding(int width)
{
    // The step is at 900 px: a width of 899 gives 24, a width of 900 gives 32.
    return width < 900 ? 24 : 32;
}

void ReaderPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int padding = horizontalPadding(width());
    // The top margin equals the height of the fade, so at the top of the scroll range the first
    // line starts below it instead of under it.
    m_columnLayout->setContentsMargins(padding, headerFadeHeight, padding, 0);
    m_fade->setGeometry(0, 0, width(), headerFadeHeight);
}

void ReaderPane::refresh()
{
    const TranscriptListViewModel &library = m_state.library();
    const State next = stateFor(library.isDetailLoading(), library.selectedTranscriptDetail().has_value(),
                                library.detailErrorMessage().has_value());
    m_currentState = next;
    m_failedMessage->setText(library.detailErrorMessage().value_or(QString()));
    m_stack->setCurrentIndex(int(next));
    m_fade->setVisible(next == State::Content);
    // Outside the content state the old view, its key and the action target stay as they are. They
    // are out of sight, and the same content can be shown again without a rebuild.
    if (next != State::Content)
        return;
    rebuildContent();
    m_actions->setTarget(m_state.selectedContentTarget());
}

void ReaderPane::rebuildContent()
{
    const TranscriptProcessingKind kind = m_state.currentProcessingKind();
    const bool pending = m_state.isSelectedContentPending();
    const bool editable = m_state.canEditSelectedTranscript();
    // `key` says what should be on screen and `build` makes it. The build is postponed until the
    // keys are compared, so an unchanged view costs no new widgets. The lambdas capture by value
    // because the locals of the branches are gone when build() runs.
    ContentKey key;
    std::function<QWidget *()> build;
    if (pending) {
        const auto utterances = m_state.processingSourceUtterances();
        const QString text = m_state.processingSourceText();
        // The kind is part of the key, so going from one kind of processing to another over the
        // same source text still replaces the view and its effect.
        key = ContentKey{ContentKey::Source, int(kind), utterances, text};
        build = [this, utterances, text, kind]() -> QWidget * {
            QWidget *view = nullptr;
            if (utterances.isEmpty()) {
                // The earlier text stays rendered under the effect (dimmed, or covered while translating).
                view = makeMarkdownView(text);
                new TranscriptProcessingEffect(view, kind);
            } else {
                // Editing is off whatever the user's rights are, since this is the source text of
                // a result still being prepared.
                view = makeUtterancesView(utterances, kind, false);
            }
            // The frozen copy takes no clicks while the new text is prepared.
            view->setAttribute(Qt::WA_TransparentForMouseEvents, kind != TranscriptProcessingKind::None);
            view->setAccessibleDescription(
                kind == TranscriptProcessingKind::Translation
                    ? localizedText(QStringLiteral("transcript.translation.loading"), QStringLiteral("Translating..."))
                : kind == TranscriptProcessingKind::Action
                    ? localizedText(QStringLiteral("transcript.actions.loading"), QStringLiteral("Preparing response..."))
                    : QString());
            return view;
        };
    } else {
        const auto utterances = m_state.displayedUtterances();
        // The transcript itself is on screen when no summary, translation or AI output is
        // selected. It then goes to the utterance view even without utterances, as the one
        // plainTextUtterance() supplies, while an empty list in the other modes leads to Markdown.
        const bool plainTranscript = !m_state.isSummaryVisible() && !m_state.selectedTranslationCode()
            && !m_state.selectedActionKind();
        if (!utterances.isEmpty() || plainTranscript) {
            const auto shown = utterances.isEmpty() ? m_state.plainTextUtterance() : utterances;
            // `editable` is in the key because the view is built for it: gaining or losing the
            // right to edit has to replace a view whose text is the same.
            key = ContentKey{ContentKey::Utterances, int(editable), shown, QString()};
            build = [this, shown, editable] { return makeUtterancesView(shown, TranscriptProcessingKind::None, editable); };
        } else {
            QString text = m_state.displayedReaderText();
            // For action items the library's own text wins when it is not blank; otherwise the
            // displayed reader text stays.
            if (m_state.selectedActionKind() == TranscriptAIAction::ActionItems) {
                if (auto action = trimmedModelText(m_state.library().actionText()))
                    text = *action;
            }
            key = ContentKey{ContentKey::Markdown, 0, {}, text};
            build = [this, text] { return makeMarkdownView(text); };
        }
    }
    // Set before the early return, so the flag is right even when the view is kept.
    m_showsProcessingSource = pending;
    if (key == m_contentKey && m_contentView)
        return;
    m_contentKey = key;
    if (m_contentView) {
        // The old view leaves the layout and hides at once, so it is never seen beside the new
        // one. It is deleted only from the event loop, which keeps it alive if this call came out
        // of one of its own handlers.
        m_contentSlot->removeWidget(m_contentView);
        m_contentView->hide();
        m_contentView->deleteLater();
    }
    m_contentView = build();
    m_contentSlot->addWidget(m_contentView);
    // The reading area is one Tab stop: its content when that takes the keyboard (it hands the scrolling
    // keys on to the area), else the area itself, so that the keys still scroll.
    const auto takesTab = [](const QWidget *widget) { return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus; };
    const QList<QWidget *> inside = m_contentView->findChildren<QWidget *>();
    const bool contentTakesTab = takesTab(m_contentView) || std::any_of(inside.cbegin(), inside.cend(), takesTab);
    m_scroll->setFocusPolicy(contentTakesTab ? Qt::NoFocus : Qt::StrongFocus);
}

QWidget *ReaderPane::makeUtterancesView(const QList<TranscriptUtterance> &utterances,
                                        TranscriptProcessingKind processing, bool canEdit)
{
    if (m_factory) {
        // The factory may decline by returning null, which leads to the same plain label as having
        // no factory.
        if (QWidget *view = m_factory(utterances, processing, canEdit))
            return view;
    }
    // Until the window gives the utterance reader: the utterances as selectable plain text.
    auto *plain = plainLabel(joinedUtteranceText(utterances));
    plain->setWordWrap(true);
    // Selection by mouse alone does not make the label a Tab stop, so rebuildContent() gives the
    // keyboard focus to the scroll area. This fallback shows neither the processing nor the right
    // to edit.
    plain->setTextInteractionFlags(Qt::TextSelectableByMouse);
    plain->setFont(Theme::uiFont(readerFontSize));
    plain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return plain;
}

QWidget *ReaderPane::makeMarkdownView(const QString &text)
{
    // Source text under the processing effect and finished text both come through here, so the
    // font size and line spacing stay the same when one replaces the other.
    return new TranscriptMarkdownView(text, std::nullopt, true, readerFontSize, readerLineSpacing);
}

} // namespace quendel
