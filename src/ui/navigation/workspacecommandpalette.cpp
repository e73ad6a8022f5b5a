/*
 * Runs a modal search dialog in which one text field drives a list of rows. Each edit reaches
 * queryChanged, which resets the state, redraws, and starts a cancellable coroutine if there is
 * something to search for. The coroutine later stores its results or error and redraws again. Rows
 * are numbered in one sequence, commands before transcripts, and the arrow keys, hovering and
 * activation share that numbering through m_selectedIndex. rebuild and activateRow must therefore
 * keep the same order.
 */
#include "ui/navigation/workspacecommandpalette.h"

#include "core/error.h"
#include "core/icutext.h"
#include "core/localizedtext.h"
#include "ui/design/activityindicator.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceseparator.h"
#include "ui/navigation/layoutclearing.h"
#include "ui/navigation/paletterow.h"
#include "ui/design/plaintext.h"
#include "ui/design/themefollowing.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <unicode/datefmt.h>
#include <memory>

namespace quendel {
namespace {

/// Behind the whole palette: (40, 43, 54) dark, (0.94, 0.945, 0.96) light.
constexpr DynamicColor backgroundColor = palette::surfaceFillColor;

// Reduces text to a form for comparison: compatibility decomposition splits letters from their
// accents, the nonspacing marks are dropped, and case is folded last. "Résumé" becomes "resume",
// and the single character "ﬁ" becomes the two letters "fi".
QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            result.append(c);
    }
    return result.toCaseFolded();
}

QLabel *secondaryText(const QString &text, qreal size, QFont::Weight weight = QFont::Normal)
{
    auto *label = plainLabel(text);
    label->setFont(Theme::uiFont(size, weight));
    setTextColor(label, palette::workspaceSecondaryTextColor);
    return label;
}

// Gives an empty string for a transcript without a creation time, so its row shows no date.
QString createdText(const TranscriptSummary &transcript)
{
    if (!transcript.createdAt)
        return {};
    // The locale's medium date, as the rest of the window writes dates.
    const QLocale locale;
    // The caller owns the formatter ICU creates, and it can be null on failure; Qt's short date
    // then stands in.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icutext::icuLocale(locale)));
    // ICU and Qt both count milliseconds since the epoch, so seconds are scaled first: 90 becomes
    // 90000.
    const qint64 milliseconds = qint64(*transcript.createdAt * 1000);
    if (!format)
        return locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds).date(), QLocale::ShortFormat);
    icu::UnicodeString text;
    format->format(UDate(milliseconds), text);
    return icutext::fromIcu(text);
}

} // namespace

WorkspaceCommandPalette::WorkspaceCommandPalette(QList<TranscriptSummary> recent, QList<WorkspacePaletteCommand> commands,
                                                 Search search, std::function<void(const TranscriptSummary &)> onSelect,
                                                 QWidget *parent, Clock &clock)
    : QDialog(parent)
    , m_recent(std::move(recent))
    , m_commands(std::move(commands))
    , m_search(std::move(search))
    , m_onSelect(std::move(onSelect))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("commandPalette"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(600, 480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 16);
    bar->setSpacing(12);
    auto *magnifier = new QLabel;
    const auto drawMagnifier = [magnifier] {
        showThemedSymbol(magnifier, QStringLiteral("magnifyingglass"), palette::workspaceSecondaryTextColor, 16);
    };
    drawMagnifier();
    // The symbol is drawn in a colour of the current theme, so it has to be drawn again when that
    // changes. With the label as context, the connection ends when the label is destroyed.
    connect(&Theme::shared(), &Theme::changed, magnifier, drawMagnifier);
    bar->addWidget(magnifier);
    m_field = new QLineEdit;
    m_field->setFrame(false);
    m_field->setFont(Theme::uiFont(15));
    m_field->setPlaceholderText(localizedText(QStringLiteral("workspace.search_anything"),
                                              QStringLiteral("Search anything or type a command")));
    setClearBackground(m_field);
    // The filter sees the arrow keys before the field does, so they can move the highlight while
    // the typing focus stays here.
    m_field->installEventFilter(this);
    bar->addWidget(m_field, 1);
    m_spinner = new ActivityIndicator(14);
    m_spinner->hide();
    bar->addWidget(m_spinner);
    auto *esc = new QPushButton(localizedText(QStringLiteral("esc"), QStringLiteral("esc")));
    esc->setFlat(true);
    // Return belongs to the field: it opens the highlighted row, never closes the palette.
    esc->setAutoDefault(false);
    esc->setFont(Theme::uiFont(11));
    // Clicking the button must not take the focus from the field, which receives both the typing
    // and the arrow keys.
    esc->setFocusPolicy(Qt::NoFocus);
    connect(esc, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(esc);
    column->addLayout(bar);

    column->addWidget(new WorkspaceSeparator);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto *list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(8, 8, 8, 8);
    m_list->setSpacing(4);
    m_scroll->setWidget(list);
    // QScrollArea::setWidget turns on background filling for its widget, so this has to be
    // switched off after that call. Otherwise the list would cover the colour painted by
    // paintEvent.
    m_scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(16);
    footer->addWidget(secondaryText(localizedText(QStringLiteral("workspace.palette.navigate"), QStringLiteral("↑ ↓  Navigate")), 11));
    footer->addWidget(secondaryText(localizedText(QStringLiteral("workspace.palette.open"), QStringLiteral("↵  Open")), 11));
    footer->addStretch(1);
    footer->addWidget(secondaryText(localizedText(QStringLiteral("workspace.palette.scope"), QStringLiteral("Search this workspace")), 11));
    column->addLayout(footer);

    connect(m_field, &QLineEdit::textChanged, this, &WorkspaceCommandPalette::queryChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &WorkspaceCommandPalette::openSelection);
    m_field->setFocus();
    // An empty field has sent no textChanged yet, so this first call draws the initial list. It
    // starts no search.
    queryChanged();
}

WorkspaceCommandPalette::~WorkspaceCommandPalette() = default;

// Redraws with the query, search results and selected index left as they are. The new list is
// visible only while the field is empty.
void WorkspaceCommandPalette::setRecent(QList<TranscriptSummary> recent)
{
    m_recent = std::move(recent);
    rebuild();
}

void WorkspaceCommandPalette::setCommands(QList<WorkspacePaletteCommand> commands)
{
    m_commands = std::move(commands);
    rebuild();
}

QString WorkspaceCommandPalette::query() const
{
    return m_field->text();
}

// Goes through the field, so a changed text runs queryChanged by way of textChanged. Setting the
// same text again emits nothing and starts no new search.
void WorkspaceCommandPalette::setQuery(const QString &query)
{
    m_field->setText(query);
}

bool WorkspaceCommandPalette::containsIgnoringCaseAndAccents(const QString &text, const QString &query)
{
    return folded(text).contains(folded(query));
}

// Keeps the order of m_commands, because a row's index is also its command's position in this
// list.
QList<WorkspacePaletteCommand> WorkspaceCommandPalette::filteredCommands() const
{
    const QString typed = query();
    if (typed.isEmpty())
        return m_commands;
    QList<WorkspacePaletteCommand> matching;
    for (const auto &command : m_commands) {
        if (containsIgnoringCaseAndAccents(command.title, typed))
            matching.append(command);
    }
    return matching;
}

// Once something is typed, the recent transcripts give way to the search results, which stay empty
// until the search returns.
QList<TranscriptSummary> WorkspaceCommandPalette::displayedTranscripts() const
{
    return query().isEmpty() ? m_recent.mid(0, recentLimit) : m_results;
}

void WorkspaceCommandPalette::queryChanged()
{
    m_selectedIndex = 0;
    m_results.clear();
    m_error.reset();
    const QString trimmed = query().trimmed();
    // Renewing comes before the check for an empty query, so clearing the field also cancels the
    // search still under way.
    const CancellationToken token = m_searching.renew();
    m_loading = !trimmed.isEmpty();
    // Drawn after m_loading is set, so that "No results" is held back while a search is pending.
    rebuild();
    if (m_loading)
        runSearch(this, m_search, m_clock, trimmed, token);
}

// Static, with its own copies of the callback, query and token, because the coroutine can outlive
// the palette. It reaches the palette only through `self`, which turns null on destruction. The
// clock is held by reference and must outlive the coroutine.
QCoro::Task<void> WorkspaceCommandPalette::runSearch(QPointer<WorkspaceCommandPalette> self, Search search,
                                                     Clock &clock, QString trimmed, CancellationToken token)
{
    try {
        // The pause spares a search for each keystroke: typing "a" and then "ab" 100 ms later
        // cancels the first token during its wait.
        auto wait = clock.sleep(searchDelay, token);
        co_await std::move(wait);
        auto request = search(trimmed, token);
        QList<TranscriptSummary> found = co_await std::move(request);
        // While the coroutine was suspended, the palette may have been destroyed or a newer query
        // may have taken over, so both are checked before any member is touched.
        if (!self || token.isCancelled())
            co_return;
        self->m_results = std::move(found);
        self->m_loading = false;
        self->m_selectedIndex = 0;
        self->rebuild();
    } catch (const std::exception &error) {
        // A cancellation changes nothing: a newer search, if any, owns the state.
        if (isCancellation(error) || !self || token.isCancelled())
            co_return;
        self->m_error = errorText(error);
        self->m_loading = false;
        self->rebuild();
    }
}

// Builds the whole list anew from the current state: commands, transcripts, then an error or "No
// results" line. Commands stay visible beside an error, as a failed search affects only the
// transcripts.
void WorkspaceCommandPalette::rebuild()
{
    clearLayoutLater(m_list);
    // Both lists hold plain pointers to the widgets just cleared, so they are emptied in the same
    // step.
    m_rows.clear();
    m_texts.clear();
    auto addText = [this](QLabel *label, QMargins margins) {
        label->setContentsMargins(margins);
        m_texts.append(label);
        m_list->addWidget(label);
    };
    auto addRow = [this](PaletteRow *row) {
        connect(row, &PaletteRow::hovered, this, &WorkspaceCommandPalette::setSelectedIndex);
        connect(row, &QAbstractButton::clicked, this, [this, index = row->index()] { activateRow(index); });
        m_rows.append(row);
        m_list->addWidget(row);
    };

    const auto commands = filteredCommands();
    const auto transcripts = displayedTranscripts();
    if (!commands.isEmpty()) {
        addText(secondaryText(localizedText(QStringLiteral("workspace.commands"), QStringLiteral("Commands")), 11, QFont::Medium),
                QMargins(12, 12, 12, 4));
        // The number of rows so far becomes the next index. Two commands take 0 and 1, and the
        // first transcript then takes 2.
        for (const auto &command : commands)
            addRow(new PaletteRow(int(m_rows.size()), command.symbol, command.title, {}));
    }
    if (!transcripts.isEmpty()) {
        const QString heading = query().isEmpty()
                                    ? localizedText(QStringLiteral("workspace.transcripts.recent"), QStringLiteral("Recent"))
                                    : localizedText(QStringLiteral("workspace.search.results"), QStringLiteral("Search Results"));
        addText(secondaryText(heading, 11, QFont::Medium), QMargins(12, 12, 12, 4));
        for (const auto &transcript : transcripts)
            addRow(new PaletteRow(int(m_rows.size()), QStringLiteral("doc.text"), transcript.displayTitle(),
                                  createdText(transcript)));
    }
    if (m_error) {
        addText(secondaryText(*m_error, 13), QMargins(12, 12, 12, 12));
        m_texts.last()->setWordWrap(true);
    } else if (m_rows.isEmpty() && !m_loading) {
        addText(secondaryText(localizedText(QStringLiteral("workspace.palette.no_results"), QStringLiteral("No results")), 13),
                QMargins(16, 16, 16, 16));
    }
    m_list->addStretch(1);
    m_spinner->setVisible(m_loading);
    // The rows are new widgets, so the highlight has to be applied again.
    setSelectedIndex(m_selectedIndex);
}

QStringList WorkspaceCommandPalette::shownTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_texts)
        texts.append(label->text());
    return texts;
}

// Stores the index without clamping it. An index outside the rows highlights nothing and does not
// scroll.
void WorkspaceCommandPalette::setSelectedIndex(int index)
{
    m_selectedIndex = index;
    for (PaletteRow *row : std::as_const(m_rows))
        row->setHighlighted(row->index() == index);
    if (index >= 0 && index < m_rows.size())
        m_scroll->ensureWidgetVisible(m_rows[index], 0, 0);
}

void WorkspaceCommandPalette::selectNext()
{
    // The inner maximum covers an empty list: without rows the limit is 0 instead of -1. With
    // three rows, index 2 stays at 2.
    setSelectedIndex(std::min(m_selectedIndex + 1, std::max(int(m_rows.size()) - 1, 0)));
}

void WorkspaceCommandPalette::selectPrevious()
{
    setSelectedIndex(std::max(m_selectedIndex - 1, 0));
}

void WorkspaceCommandPalette::openSelection()
{
    activateRow(m_selectedIndex);
}

void WorkspaceCommandPalette::activateRow(int index)
{
    // Both lists afresh: the inputs may have changed since the rows were drawn.
    const auto commands = filteredCommands();
    const auto transcripts = displayedTranscripts();
    if (index >= 0 && index < commands.size()) {
        // Copied into a local so that nothing after reject() depends on the palette still
        // existing.
        const auto action = commands[index].action;
        reject();
        if (action)
            action();
        return;
    }
    // Transcript rows follow the commands, so with 3 commands, index 4 is position 1, the second
    // transcript.
    const int position = index - int(commands.size());
    if (position >= 0 && position < transcripts.size()) {
        const TranscriptSummary chosen = transcripts[position];
        const auto onSelect = m_onSelect;
        reject();
        if (onSelect)
            onSelect(chosen);
    }
}

// Reached through reject() by the esc button, the Escape key and a chosen row. Renewing the token
// cancels a pending search, so its late result cannot change a closed palette.
void WorkspaceCommandPalette::done(int result)
{
    m_searching.renew();
    m_loading = false;
    QDialog::done(result);
}

bool WorkspaceCommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down) {
            selectNext();
            // Returning true keeps the key from the field; other keys, Return among them, go on to
            // it.
            return true;
        }
        if (key == Qt::Key_Up) {
            selectPrevious();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WorkspaceCommandPalette::paintEvent(QPaintEvent *)
{
    // The colour is looked up at each paint, so a repaint after a theme change uses the new one.
    QPainter(this).fillRect(rect(), Theme::shared().color(backgroundColor));
}

} // namespace quendel
