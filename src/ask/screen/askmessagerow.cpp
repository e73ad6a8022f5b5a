/*
 * Shows one Ask message, as a question bubble or as an answer with text, progress, status, sources
 * and a copy button. The role picks the form once, in the constructor, and m_column stays null for
 * a question, which is how the other methods tell the two apart. An answer's widgets are built
 * once and then driven by update, which stores the new message, rebuilds the text and the cards
 * only if the citations changed, and ends in showAnswerState. That method decides what is visible
 * from the stored message, the active flag and the shows... predicates. Clicks on cards and on
 * citation links both end in the callback given at construction.
 */
#include "ask/screen/askmessagerow.h"

#include "ask/screen/citationlink.h"
#include "ask/screen/citedsourcetext.h"
#include "core/localizedtext.h"
#include "markdown/askstreamingtext.h"
#include "ui/design/animatedthinkingtext.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"
#include "ui/design/themefollowing.h"

#include <QClipboard>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr auto copiedFeedback = std::chrono::seconds(2);
constexpr int cardMinimumWidth = 220;
constexpr int cardSpacing = 10;

// Passes the secondary colour as a palette entry instead of a resolved one; primary text keeps the
// label's own colour.
QLabel *label(const QString &content, qreal pixelSize, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *shown = plainLabel(content, parent);
    shown->setFont(Theme::uiFont(pixelSize, weight));
    shown->setWordWrap(true);
    if (secondary)
        setTextColor(shown, palette::workspaceSecondaryTextColor);
    return shown;
}

/// The question's bubble: the text as typed on a soft rounded fill.
class QuestionBubble : public QWidget {
public:
    explicit QuestionBubble(const QString &question, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 13, 18, 13);
        QLabel *shown = label(question, 15, QFont::Normal, false, this);
        // Markup typed into a question appears as the characters typed and is not rendered.
        shown->setTextFormat(Qt::PlainText);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(shown);
        // Longer questions wrap inside this width, which includes the 18 px of padding on each
        // side.
        setMaximumWidth(560);
        setAccessibleName(localizedEnglishText("You") + QStringLiteral(": ") + question);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 20, 20);
        // Theme and scheme are read at every paint, so no colour is stored here that could go
        // stale.
        const qreal opacity = Theme::shared().scheme() == ColorScheme::Dark ? 0.08 : 0.055;
        painter.fillPath(shape, Theme::shared().color(palette::workspacePrimaryTextColor, opacity));
    }
};

/// One cited source: number badge, title, speaker, date and passage time; the whole card opens it.
class SourceCard : public QToolButton {
public:
    // The button has no text or icon of its own; all it shows comes from labels in a layout placed
    // on it.
    SourceCard(const ask::AskCitation &citation, QWidget *parent)
        : QToolButton(parent)
    {
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        auto *badge = label(QLocale().toString(citation.number), 11, QFont::Medium, false, this);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(20, 20);
        badge->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.18); border-radius: 5px;"));
        row->addWidget(badge, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(5);
        const QString title = citation.title.isEmpty() ? localizedEnglishText("Untitled transcript") : citation.title;
        texts->addWidget(label(title, 12, QFont::Medium, false, this));
        // A missing speaker and an empty one are treated alike: the line is left out, so no gap
        // remains.
        if (citation.speaker && !citation.speaker->isEmpty())
            texts->addWidget(label(*citation.speaker, 11, QFont::Normal, true, this));
        QString meta = QLocale().toString(QDateTime::fromSecsSinceEpoch(qint64(citation.createdAt)).date(),
                                          QLocale::ShortFormat);
        // The time is added only for a finite start of zero or more; converting NaN or infinity to
        // an integer would be undefined. For example 125400 ms becomes 125 seconds and shows as
        // 2:05. Minutes are not split into hours, so 3725000 ms shows as 62:05.
        if (citation.startMs && std::isfinite(*citation.startMs) && *citation.startMs >= 0) {
            const qint64 seconds = qint64(*citation.startMs / 1000);
            meta += QStringLiteral("  %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        }
        texts->addWidget(label(meta, 11, QFont::Normal, true, this));
        row->addLayout(texts, 1);
        auto *arrow = new QLabel(this);
        showThemedSymbol(arrow, QStringLiteral("arrow.up.right"), palette::workspaceSecondaryTextColor, 10);
        row->addWidget(arrow, 0, Qt::AlignTop);
        setAccessibleName(title);
    }

    // QToolButton would compute its hint from its empty text and icon. The vertical policy is
    // Fixed, so that hint would set the height and cut off the labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // Replaces the style's drawing altogether, so the pressed state is visible only through the
    // stronger fill chosen here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, Theme::shared().color(palette::workspacePrimaryTextColor, isDown() ? 0.08 : 0.035));
    }
};

/// Cards in as many columns of at least 220 px as the width allows.
class SourceCardGrid : public QWidget {
public:
    explicit SourceCardGrid(QWidget *parent) : QWidget(parent), m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 10, 0, 0);
        m_grid->setSpacing(cardSpacing);
    }
    void addCard(QWidget *card)
    {
        // The list keeps the citation order; place derives every cell from a card's index in it.
        m_cards.append(card);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        // One spacing is added to the width because n columns have only n - 1 gaps. A width of 450
        // gives 460 / 230 = 2 columns, 449 gives 1, and anything narrower still gets 1.
        const int columns = std::max(1, (width() + cardSpacing) / (cardMinimumWidth + cardSpacing));
        // Most resizes leave the column count alone and stop here. The count check lets a newly
        // added card through, as the layout then holds one card fewer than the list.
        if (columns == m_columns && m_grid->count() == m_cards.size())
            return;
        m_columns = columns;
        for (QWidget *card : m_cards)
            m_grid->removeWidget(card);
        // Cells fill row by row: with 3 columns, the card at index 4 lands in row 1, column 1.
        for (int i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], i / columns, i % columns);
    }

    QGridLayout *m_grid;
    QList<QWidget *> m_cards;
    int m_columns = 0;
};

} // namespace

AskMessageRow::AskMessageRow(ask::AskMessage message, bool isActive, std::optional<QString> progress,
                             std::function<void(const ask::AskCitation &)> onCitation, QWidget *parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_isActive(isActive)
    , m_progress(std::move(progress))
    , m_onCitation(std::move(onCitation))
{
    m_copiedReset.setSingleShot(true);
    m_copiedReset.setInterval(copiedFeedback);
    connect(&m_copiedReset, &QTimer::timeout, this, [this] {
        m_copied = false;
        showCopied();
    });
    // Every role other than "user" is shown as an answer.
    if (m_message.role == u"user")
        buildQuestion();
    else
        buildAnswer();
}

void AskMessageRow::buildQuestion()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The fixed 48 px keep a long question clear of the leading edge; the stretch after them
    // pushes a short one to the trailing edge.
    row->addSpacing(48);
    row->addStretch(1);
    row->addWidget(new QuestionBubble(m_message.text, this));
}

// Order matters: widgets are appended in the order they appear, so the text must be made right
// after the unavailable notice. The last three calls use the toggle, the copy button and the other
// members, and so come after all of them exist.
void AskMessageRow::buildAnswer()
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_unavailable = label(localizedEnglishText("This answer is unavailable because its sources changed or access was removed."), 14,
                          QFont::Normal, true, this);
    m_column->addWidget(m_unavailable);

    rebuildAnswerText();

    m_thinking = new AnimatedThinkingText(Clock::system(), this);
    m_column->addWidget(m_thinking);
    m_status = label(QString(), 13, QFont::Normal, true, this);
    m_column->addWidget(m_status);

    m_sources = new QWidget(this);
    auto *sources = new QVBoxLayout(m_sources);
    sources->setContentsMargins(0, 0, 0, 0);
    sources->setSpacing(0);
    m_sourcesToggle = new QToolButton(m_sources);
    m_sourcesToggle->setAutoRaise(true);
    // Starts unchecked, so the cards stay folded until the user opens them.
    m_sourcesToggle->setCheckable(true);
    m_sourcesToggle->setText(localizedEnglishText("Sources"));
    m_sourcesToggle->setFont(Theme::uiFont(12, QFont::Medium));
    m_sourcesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sourcesToggle->setIcon(symbols::icon(QStringLiteral("text.quote"), palette::workspaceSecondaryTextColor));
    sources->addWidget(m_sourcesToggle, 0, Qt::AlignLeft);
    m_column->addWidget(m_sources);

    m_copy = new QToolButton(this);
    m_copy->setAutoRaise(true);
    m_copy->setFixedSize(28, 28);
    connect(m_copy, &QToolButton::clicked, this, &AskMessageRow::copyMessage);
    m_column->addWidget(m_copy, 0, Qt::AlignLeft);
    showCopied();
    rebuildSources();
    showAnswerState();
}

void AskMessageRow::update(ask::AskMessage message, bool isActive, std::optional<QString> progress)
{
    // Compared before the move below, which overwrites the old citations.
    const bool citationsChanged = message.citations != m_message.citations;
    m_message = std::move(message);
    m_isActive = isActive;
    m_progress = std::move(progress);
    // A question keeps the bubble it was built with; only the stored message changes.
    if (!m_column)
        return;
    if (citationsChanged) {
        rebuildAnswerText();
        rebuildSources();
    }
    showAnswerState();
}

// The answer's text knows its citation numbers from the start; citations that arrive while it
// streams need a new one, or their markers would stay plain text.
void AskMessageRow::rebuildAnswerText()
{
    QList<int> numbers;
    for (const ask::AskCitation &citation : m_message.citations.value_or(QList<ask::AskCitation>()))
        numbers << int(citation.number);
    // The new text widget starts without content, so a caller must go on to showAnswerState, as
    // both do. Pointers obtained earlier from answerText() are invalid afterwards.
    auto *text = new AskStreamingText(numbers, this);
    text->setOpenLink([this](const QString &link) { openLink(link); });
    if (m_answer) {
        // replaceWidget keeps the position in the column and hands back the old layout item, which
        // the caller must delete; the old widget needs its own delete.
        delete m_column->replaceWidget(m_answer, text);
        delete m_answer;
    } else {
        m_column->addWidget(text);
    }
    m_answer = text;
}

void AskMessageRow::rebuildSources()
{
    // Deleting the grid takes its cards and their connections with it. The pointer is cleared
    // before the early return, so a message that loses its citations leaves nothing dangling.
    delete m_sourceCards;
    m_sourceCards = nullptr;
    const QList<ask::AskCitation> citations = m_message.citations.value_or(QList<ask::AskCitation>());
    if (citations.isEmpty())
        return;
    auto *grid = new SourceCardGrid(m_sources);
    for (const ask::AskCitation &citation : citations) {
        auto *card = new SourceCard(citation, grid);
        // The citation is copied into the handler, so a click does not depend on the list in
        // m_message, which update replaces.
        connect(card, &QToolButton::clicked, this, [this, citation] {
            if (m_onCitation)
                m_onCitation(citation);
        });
        grid->addCard(card);
    }
    m_sourceCards = grid;
    m_sources->layout()->addWidget(grid);
    // The toggle outlives each grid, so a list the user has opened stays open when new citations
    // arrive.
    grid->setVisible(m_sourcesToggle->isChecked());
    connect(m_sourcesToggle, &QToolButton::toggled, grid, &QWidget::setVisible, Qt::UniqueConnection);
}

// Being unavailable overrides everything: only the notice remains, and the answer widget is hidden
// without being given the new text.
void AskMessageRow::showAnswerState()
{
    const bool unavailable = m_message.status == u"unavailable";
    m_unavailable->setVisible(unavailable);
    m_answer->setVisible(!unavailable);
    if (!unavailable) {
        const bool stopped = m_message.status == u"cancelled" || m_message.status == u"failed";
        m_answer->setAnswer(m_message.text, m_isActive, stopped);
        // An empty answer is squeezed to no height, so it takes no room above the thinking text.
        m_answer->setMaximumHeight(m_message.text.isEmpty() ? 0 : QWIDGETSIZE_MAX);
    }
    m_thinking->setVisible(!unavailable && showsThinking());
    if (showsThinking())
        m_thinking->setLabel(m_progress);
    const QString status = unavailable ? QString() : statusText();
    m_status->setVisible(!status.isEmpty() && !showsThinking());
    m_status->setText(status);
    m_sources->setVisible(showsSources());
    m_copy->setVisible(showsCopyButton());
}

// True only until the first text arrives; from then on the growing answer itself shows progress.
bool AskMessageRow::showsThinking() const
{
    return m_column && m_isActive && m_message.text.isEmpty() && m_message.status != u"unavailable";
}

// Empty while the message is active, so this line and the thinking text never compete. A cancelled
// answer says so with or without text, but a failed one gets a line only if it has no text; a
// partial failed answer stands alone.
QString AskMessageRow::statusText() const
{
    if (!m_column || m_message.status == u"unavailable" || m_isActive)
        return {};
    if (m_message.status == u"cancelled")
        return localizedEnglishText("Response stopped");
    if (m_message.text.isEmpty() && m_message.status == u"failed")
        return localizedEnglishText("Couldn\u2019t complete the response");
    return {};
}

// Does not look at the active flag, so sources can appear while the answer still streams. The copy
// button, in contrast, waits for the end.
bool AskMessageRow::showsSources() const
{
    return m_column && m_message.status != u"unavailable" && m_message.citations && !m_message.citations->isEmpty();
}

bool AskMessageRow::showsCopyButton() const
{
    return m_column && m_message.status != u"unavailable" && !m_isActive && !m_message.text.isEmpty();
}

void AskMessageRow::openLink(const QString &link)
{
    // Looked up in the current citations, so links follow the latest update. A link that matches
    // is finished here even if no callback was given; it never goes on to openAnswerLink.
    if (const auto citation = citationForLink(link, m_message.citations.value_or(QList<ask::AskCitation>()))) {
        if (m_onCitation)
            m_onCitation(*citation);
        return;
    }
    openAnswerLink(link);
}

void AskMessageRow::copyMessage()
{
    // Copies the stored text, not the rendered one, and does so on every click, even while the
    // feedback shows.
    QGuiApplication::clipboard()->setText(m_message.text);
    // A second copy while the feedback shows does not extend it.
    if (m_copied)
        return;
    m_copied = true;
    m_copiedReset.start();
    showCopied();
}

// Runs when the answer is built, after a copy and when the timer ends. The accessible name changes
// with the icon, so the feedback is not only visual.
void AskMessageRow::showCopied()
{
    if (!m_copy)
        return;
    m_copy->setIcon(symbols::icon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                                  palette::workspaceSecondaryTextColor));
    const QString help = m_copied ? localizedEnglishText("Copied") : localizedEnglishText("Copy response");
    m_copy->setToolTip(help);
    m_copy->setAccessibleName(help);
}

} // namespace quendel
