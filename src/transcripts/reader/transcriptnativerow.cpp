/*
 * Shows one transcript passage with its speaker, timestamp, text, processing overlay and action
 * bar. The row is reusable: configuring it stores the passage's data and then updates the child
 * views from it, and a different source index first discards the editor, selection and flash of
 * the passage before. Hover, focus and selection together decide whether the action bar shows,
 * while query matches and the flash are kept apart and merged when highlights are set. Buttons and
 * menu entries end in the same passage methods, which call the supplied actions. Speaker edits run
 * in a child popover whose save comes back through the row.
 */
#include "transcripts/reader/transcriptnativerow.h"

#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/reader/foldedtext.h"
#include "transcripts/reader/rowtextlayout.h"
#include "transcripts/reader/speakereditorpopover.h"
#include "transcripts/reader/speakereditorview.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/reader/transcriptselectabletextview.h"
#include "transcripts/reader/transcriptspeakerbutton.h"
#include "transcripts/reader/transcripttextprocessingview.h"
#include "ui/design/mnemonicsafe.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <cmath>

namespace quendel {

namespace {

QString copyTitle() { return localizedText(QStringLiteral("transcript.action.copy"), QStringLiteral("Copy")); }
QString bookmarkTitle(bool bookmarked)
{
    return bookmarked ? localizedText(QStringLiteral("transcript.bookmark.remove"), QStringLiteral("Remove bookmark"))
                      : localizedText(QStringLiteral("transcript.bookmark"), QStringLiteral("Bookmark passage"));
}

QToolButton *makeActionButton(const QString &symbol, const QString &title, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(24, 24);
    button->setIconSize(QSize(14, 14));
    button->setIcon(symbols::icon(symbol, palette::workspaceSecondaryTextColor));
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TranscriptNativeRow::TranscriptNativeRow(QWidget *parent)
    : QWidget(parent)
    , m_textView(new TranscriptSelectableTextView(this))
    , m_processingView(new TranscriptTextProcessingView(this))
    , m_speakerButton(new TranscriptSpeakerButton(this))
    , m_timestampButton(new QToolButton(this))
    , m_actionBar(new QWidget(this))
    , m_bookmarkButton(nullptr)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // The guarded pointer makes the callback return no menu once the row is gone.
    m_textView->setPassageMenu([row = QPointer<TranscriptNativeRow>(this)]() -> QMenu * {
        return row ? row->passageMenu() : nullptr;
    });
    // The selection document, where one is set, hears of the change before the bar is updated,
    // since a selection keeps the bar shown.
    connect(m_textView, &TranscriptSelectableTextView::selectionChanged, this, [this] {
        if (TranscriptRowDocumentView *document = m_textView->selectionDocument())
            document->textSelectionDidChange(m_textView);
        updateActionBar();
    });
    connect(m_speakerButton, &QAbstractButton::clicked, this, &TranscriptNativeRow::speakerClicked);

    m_timestampButton->setAutoRaise(true);
    m_timestampButton->setFont(Theme::uiFont(12));
    m_timestampButton->setFocusPolicy(Qt::NoFocus);
    m_timestampButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_timestampButton, &QToolButton::clicked, this, &TranscriptNativeRow::seek);
    applyTimestampColor();

    auto *bar = new QHBoxLayout(m_actionBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    bar->addStretch(1);
    QToolButton *copy = makeActionButton(QStringLiteral("doc.on.doc"), copyTitle(), m_actionBar);
    m_bookmarkButton = makeActionButton(QStringLiteral("bookmark"), bookmarkTitle(false), m_actionBar);
    QToolButton *more = makeActionButton(QStringLiteral("ellipsis"),
                                         localizedText(QStringLiteral("common.more"), QStringLiteral("More actions")), m_actionBar);
    for (QToolButton *button : {copy, m_bookmarkButton, more})
        bar->addWidget(button);
    connect(copy, &QToolButton::clicked, this, &TranscriptNativeRow::copyPassage);
    connect(m_bookmarkButton, &QToolButton::clicked, this, &TranscriptNativeRow::bookmarkPassage);
    connect(more, &QToolButton::clicked, this, &TranscriptNativeRow::showMore);
    // The keyboard reaches the actions too: the bar shows while one of its buttons has the focus.
    for (QToolButton *button : {copy, m_bookmarkButton, more})
        button->installEventFilter(this);
    // The bar is faded rather than hidden, so at zero opacity it must also let the mouse through,
    // or its invisible buttons would take the clicks.
    m_actionBarOpacity = new QGraphicsOpacityEffect(m_actionBar);
    m_actionBarOpacity->setOpacity(0);
    m_actionBar->setGraphicsEffect(m_actionBarOpacity);
    m_actionBar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_actionBarAnimation = new QPropertyAnimation(m_actionBarOpacity, "opacity", this);
    // Each step of the fade repaints the row, because paintEvent draws the bookmark marker with
    // the opposite opacity.
    connect(m_actionBarAnimation, &QPropertyAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_textAlphaAnimation = new QPropertyAnimation(m_textView, "textAlpha", this);
    m_textAlphaAnimation->setEasingCurve(QEasingCurve::InOutQuad);

    m_flashTimer.setSingleShot(true);
    m_flashTimer.setInterval(flashMs);
    connect(&m_flashTimer, &QTimer::timeout, this, &TranscriptNativeRow::endFlash);
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        applyTimestampColor();
        m_bookmarkShown.reset();
        updateBookmarkButton();
        refreshHighlights();
        update();
    });
}

TranscriptNativeRow::~TranscriptNativeRow()
{
    // The popover is a child; it goes first so that its closing reaches no half-destroyed row.
    if (SpeakerEditorPopover *popover = m_editorPopover) {
        popover->disconnect(this);
        delete popover;
    }
}

// The argument is in milliseconds. 65,000 gives "01:05"; from one hour on an unpadded hour is
// added, so 3,725,000 gives "1:02:05". Fractions of a second are cut off, and a negative value has
// no text, which also hides the timestamp button.
std::optional<QString> TranscriptNativeRow::timestampText(qint64 s)
{
    if (s < 0)
        return std::nullopt;
    const qint64 seconds = (s / 1000) % 60;
    if (s < 3'600'000)
        return QString::asprintf("%02lld:%02lld", s / 60'000, seconds);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3'600'000, ((s / 1000) % 3600) / 60, seconds);
}

// Clears what belonged to the passage shown before. Hover is cleared ahead of the selection
// because a selection change may run updateActionBar, which reads it. The highlights are not
// redrawn here; configure does that later through applyQueryHighlights.
void TranscriptNativeRow::resetTransientState()
{
    m_flashTimer.stop();
    m_isFlashing = false;
    m_flashHighlight.reset();
    m_hovered = false;
    m_textView->setSelectedRange({0, 0});
    // Without animation, so that a reused row does not show the previous passage's bar fading out.
    setActionBarShown(false, false);
}

// Works in a fixed order: compare the new values with the stored ones, store them, then update the
// views. The helpers called near the end read the members, not the parameters, so they must come
// after the assignments.
void TranscriptNativeRow::configure(const TranscriptUtterance &utterance, bool canEdit, DynamicColor color,
                                    qsizetype sourceIndex, const QStringList &speakers,
                                    const std::optional<SpeakerEdit> &pendingEdit,
                                    const TranscriptReaderPresentation &presentation,
                                    const TranscriptReaderActions &actions, SpeakerSave onSave)
{
    const QString speaker = utterance.speaker.trimmed();
    const QString text = utterance.text.trimmed();
    const bool otherUtterance = sourceIndex != m_sourceIndex;
    // Configuring the same passage again leaves an open editor alone. A different speaker or
    // passage, or losing the right to edit, closes it even during a save, since closeSpeakerEditor
    // dismisses the popover.
    if (speaker != m_speaker || !canEdit || otherUtterance)
        closeSpeakerEditor();
    if (otherUtterance)
        resetTransientState();

    m_speaker = speaker;
    m_canEdit = canEdit;
    m_sourceIndex = sourceIndex;
    m_start = utterance.start;
    m_speakers = speakers;
    m_pendingEdit = pendingEdit;
    m_presentation = presentation;
    m_actions = actions;
    m_onSave = std::move(onSave);

    // A fade still running would overwrite the alpha set below.
    m_textAlphaAnimation->stop();
    switch (presentation.processing) {
    case TranscriptProcessingKind::None:
        m_textView->setTextAlpha(1.0);
        break;
    // A translation hides the old text completely, while an action only dims it, unless motion is
    // reduced or m_actionFocused is set.
    case TranscriptProcessingKind::Translation:
        m_textView->setTextAlpha(0.0);
        break;
    case TranscriptProcessingKind::Action:
        m_textView->setTextAlpha(presentation.reduceMotion || m_actionFocused ? 1.0 : 0.42);
        break;
    }
    m_textView->setSelectable(!presentation.isProcessing());
    // An unchanged text is not set again, so the user's selection survives reconfiguration. After
    // a new text the old offsets could point past its end, so the selection is emptied.
    if (m_textView->text() != text) {
        m_textView->setText(text);
        m_textView->setSelectedRange({0, 0});
    }
    // The text is invisible during a translation, so it is withheld from assistive technology too.
    m_textView->setAccessibleName(presentation.processing == TranscriptProcessingKind::Translation ? QString() : text);

    const std::optional<QString> timestamp = m_start ? timestampText(*m_start) : std::nullopt;
    // Qt reads an ampersand in a button's text as a mnemonic marker, so the name passes through
    // mnemonicSafe.
    m_speakerButton->setText(mnemonicSafe(speaker));
    m_speakerButton->setTint(color);
    // Either ability is enough, because speakerClicked opens the editor when editing is allowed
    // and otherwise inspects the speaker.
    m_speakerButton->setEnabled((canEdit || bool(actions.inspectSpeaker)) && !presentation.isProcessing());
    m_speakerButton->setVisible(!speaker.isEmpty());
    // Qt shows a tooltip that looks like markup as rich text, so the name passes through
    // plainRichText.
    m_speakerButton->setToolTip(plainRichText(speaker));
    m_speakerButton->setAccessibleName(localizedText(QStringLiteral("transcript.speaker.accessibility"), QStringLiteral("Speaker %1"), {speaker}));
    m_speakerButton->setAccessibleDescription(localizedText(QStringLiteral("transcript.speaker.inspect_or_edit"),
                                                            QStringLiteral("Inspect statements or edit speaker")));

    m_timestampButton->setText(timestamp.value_or(QString()));
    m_timestampButton->setVisible(timestamp.has_value());
    m_timestampButton->setEnabled(timestamp && presentation.canSeek);
    m_timestampButton->setToolTip(presentation.canSeek
                                      ? localizedText(QStringLiteral("transcript.timestamp.play"), QStringLiteral("Jump to this time in the recording"))
                                      : localizedText(QStringLiteral("transcript.timestamp.unavailable"), QStringLiteral("Audio is not available for playback")));
    m_timestampButton->setAccessibleName(timestamp ? localizedText(QStringLiteral("transcript.utterance.timestamp"), QStringLiteral("Timestamp %1"), {*timestamp})
                                                   : QString());
    updateBookmarkButton();
    // Must follow setText, because the matches are offsets into the text that the view holds.
    applyQueryHighlights();
    if (presentation.isProcessing())
        setActionBarShown(false, false);
    update();
    // Called directly because a reconfiguration that keeps the row's size brings no resize event,
    // yet a new speaker name moves the timestamp.
    layoutSubviews();
}

void TranscriptNativeRow::applyTimestampColor()
{
    QPalette timestampPalette = m_timestampButton->palette();
    timestampPalette.setColor(QPalette::ButtonText, Theme::shared().color(palette::workspaceSecondaryTextColor));
    m_timestampButton->setPalette(timestampPalette);
}

// m_bookmarkShown caches the state drawn last. An empty optional equals neither true nor false, so
// the first call and the call after a theme change always rebuild the icon.
void TranscriptNativeRow::updateBookmarkButton()
{
    const bool bookmarked = m_presentation.bookmarkedIndices.contains(m_sourceIndex);
    // Rows are reconfigured on every scroll step; the icon is rebuilt only when it changes.
    if (m_bookmarkShown == bookmarked)
        return;
    m_bookmarkShown = bookmarked;
    m_bookmarkButton->setIcon(symbols::icon(bookmarked ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"),
                                            bookmarked ? palette::workspaceAccentColor : palette::workspaceSecondaryTextColor));
    m_bookmarkButton->setToolTip(bookmarkTitle(bookmarked));
    m_bookmarkButton->setAccessibleName(bookmarkTitle(bookmarked));
    update();
}

void TranscriptNativeRow::layoutSubviews()
{
    const qreal w = width();
    const qreal h = height();
    const qreal nameWidth = std::ceil(TranscriptSpeakerButton::nameWidth(m_speaker));
    // The 180 held back covers the timestamp (8 + 64) and the action bar (80). With a name 90
    // wide, a row of 500 gives min(320, 106) = 106, while a row of 200 gives min(40, 106) = 40,
    // the least width the button gets.
    const qreal speakerWidth = std::min(std::max(w - 180, 40.0), std::max(nameWidth + 16, 40.0));
    m_speakerButton->setGeometry(QRectF(0, 8, speakerWidth, 16).toRect());
    // Without a speaker the timestamp starts at 16, in line with the text below it.
    m_timestampButton->setGeometry(QRectF(m_speaker.isEmpty() ? 16 : speakerWidth + 8, 8, 64, 16).toRect());
    m_actionBar->setGeometry(QRectF(std::max(w - 80, 0.0), 4, 80, 24).toRect());
    // The insets add up to 36, the amount rowBandHeight adds to the text height, so a row of
    // exactly that height has room for all its lines. A row 100 high gives a text frame 64 high,
    // starting at 28.
    const QRect textFrame = QRectF(rowtext::leftInset, rowtext::topInset, std::max(w - rowtext::leftInset, 1.0),
                                   std::max(h - rowtext::topInset - rowtext::bottomInset, 0.0))
                                .toRect();
    m_textView->setGeometry(textFrame);
    m_processingView->setGeometry(textFrame);
    // Comes after both geometries are set, since the overlay is handed the text view it covers.
    m_processingView->update(*m_textView, m_presentation.processing, m_presentation.reduceMotion);
}

void TranscriptNativeRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

// A flash wins over hover, so a row that is jumped to stands out even under the pointer.
QColor TranscriptNativeRow::backgroundColor() const
{
    Theme &theme = Theme::shared();
    if (m_isFlashing)
        return theme.color(palette::workspaceAccentColor, 0.16);
    if (m_hovered)
        return theme.color(palette::workspacePrimaryTextColor, 0.025);
    return Qt::transparent;
}

void TranscriptNativeRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = backgroundColor();
    if (background.alpha() != 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // A bookmarked row keeps its marker where the bookmark button shows under the pointer.
    const qreal hidden = 1.0 - actionBarOpacity();
    if (m_bookmarkShown.value_or(false) && hidden > 0) {
        painter.setOpacity(hidden);
        // The button's geometry is relative to the bar, so the bar's position is added to get row
        // coordinates. Insetting by 4 on each side shrinks the 24 px button to a 16 px area for
        // the icon.
        const QRect button = m_bookmarkButton->geometry().translated(m_actionBar->pos());
        m_bookmarkButton->icon().paint(&painter, button.adjusted(4, 4, -4, -4));
    }
}

void TranscriptNativeRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    updateActionBar();
}

void TranscriptNativeRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    updateActionBar();
}

qreal TranscriptNativeRow::actionBarOpacity() const
{
    return m_actionBarShown ? 1.0 : m_actionBarOpacity->opacity();
}

// m_actionBarShown holds the target, not what is visible at the moment. Mouse handling switches
// with it at once, so a bar that is fading out takes no more clicks.
void TranscriptNativeRow::setActionBarShown(bool shown, bool animated)
{
    m_actionBarShown = shown;
    m_actionBar->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // A running fade must end first, or its next step would overwrite an opacity set directly.
    m_actionBarAnimation->stop();
    const qreal target = shown ? 1.0 : 0.0;
    if (!animated || Theme::shared().reduceMotion()) {
        m_actionBarOpacity->setOpacity(target);
        return;
    }
    m_actionBarAnimation->setDuration(150);
    // Starting from the current opacity lets a reversed fade continue without a jump: leaving the
    // row at 0.6 fades from 0.6 to 0.
    m_actionBarAnimation->setStartValue(m_actionBarOpacity->opacity());
    m_actionBarAnimation->setEndValue(target);
    m_actionBarAnimation->start();
}

// Only observes the buttons; the event still goes on to them.
bool TranscriptNativeRow::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && watched->parent() == m_actionBar)
        updateActionBar();
    return QWidget::eventFilter(watched, event);
}

void TranscriptNativeRow::updateActionBar()
{
    // With no focus widget the argument is null, and isAncestorOf returns false.
    const bool focused = m_actionBar->isAncestorOf(QApplication::focusWidget());
    // Hover, focus or a selection is each enough to show the bar, but processing overrules all
    // three.
    const bool shown =
        !m_presentation.isProcessing() && (m_hovered || focused || m_textView->selectedRange().length > 0);
    if (shown != m_actionBarShown)
        setActionBarShown(shown, true);
    update();
}

void TranscriptNativeRow::refreshHighlights()
{
    QList<QTextLayout::FormatRange> highlights = m_queryHighlights;
    if (m_flashHighlight) {
        // The stored flash range has no colour. A copy gets it here, so each refresh uses the
        // current theme.
        QTextLayout::FormatRange flash = *m_flashHighlight;
        flash.format.setBackground(Theme::shared().color(palette::workspaceAccentColor, 0.3));
        highlights.append(flash);
    }
    m_textView->setHighlights(highlights);
}

// Rebuilds the query matches and drops the flash range, which is how endFlash removes it. The
// refresh at the end also runs for an empty query, because otherwise the old matches would stay
// visible.
void TranscriptNativeRow::applyQueryHighlights()
{
    m_flashHighlight.reset();
    m_queryHighlights.clear();
    const QString query = m_presentation.query.trimmed();
    if (!query.isEmpty()) {
        const QColor color = Theme::shared().color(palette::workspaceAccentColor, 0.25);
        for (const TextRange &match : findFoldedMatches(m_textView->text(), query)) {
            QTextLayout::FormatRange range;
            range.start = int(match.location);
            range.length = int(match.length);
            range.format.setBackground(color);
            m_queryHighlights.append(range);
        }
    }
    refreshHighlights();
}

// Stops and restarts the timer, so a second flash during the first lasts its full time.
void TranscriptNativeRow::flashPassage(std::optional<TextRange> range)
{
    m_flashTimer.stop();
    m_isFlashing = true;
    update();
    // A range that is empty or runs past the text is not highlighted, though the row background
    // still flashes. In a text of 20 units, location 15 with length 5 ends at 20 and is accepted;
    // length 6 is not.
    if (range && range->length > 0 && range->end() <= m_textView->text().size()) {
        QTextLayout::FormatRange flash;
        flash.start = int(range->location);
        flash.length = int(range->length);
        m_flashHighlight = flash;
        refreshHighlights();
    }
    m_flashTimer.start();
}

void TranscriptNativeRow::endFlash()
{
    m_isFlashing = false;
    update();
    // Computing the highlights anew leaves only the query matches.
    applyQueryHighlights();
}

// Fades from the present alpha, so a call during a fade goes on from where the text stands.
// configure stops this animation and sets its own value.
void TranscriptNativeRow::applyTextAlpha(qreal alpha, bool animated)
{
    m_textAlphaAnimation->stop();
    if (!animated || m_presentation.reduceMotion) {
        m_textView->setTextAlpha(alpha);
        return;
    }
    m_textAlphaAnimation->setDuration(300);
    m_textAlphaAnimation->setStartValue(m_textView->textAlpha());
    m_textAlphaAnimation->setEndValue(alpha);
    m_textAlphaAnimation->start();
}

QString TranscriptNativeRow::selectedText() const
{
    const QString &text = m_textView->text();
    const TextRange range = m_textView->selectedRange();
    // Without a selection, or with one that no longer fits, the whole text counts as selected.
    if (range.length <= 0 || range.end() > text.size())
        return text;
    return text.mid(range.location, range.length);
}

// Tries the document's selection first, then the row's own selection, then the full text, so
// copying and asking also work with nothing selected.
QString TranscriptNativeRow::passageText() const
{
    if (TranscriptRowDocumentView *document = m_textView->selectionDocument()) {
        if (const auto text = document->selectedText())
            return *text;
    }
    return selectedText();
}

// Builds a new menu on each call, with entries that match the state at that moment. It has no
// parent, so the caller must see to its deletion, as contextMenuEvent and showMore do with
// WA_DeleteOnClose.
QMenu *TranscriptNativeRow::passageMenu()
{
    auto *menu = new QMenu;
    const auto add = [&](const QString &title, void (TranscriptNativeRow::*action)(), bool enabled) {
        QAction *item = menu->addAction(title);
        item->setEnabled(enabled);
        // The row is the receiver, so an entry chosen after the row was destroyed calls nothing,
        // although the menu can outlive the row.
        connect(item, &QAction::triggered, this, action);
    };
    add(copyTitle(), &TranscriptNativeRow::copyPassage, true);
    // updateBookmarkButton keeps the tooltip in step with the bookmark state, so the menu reuses
    // its wording.
    const QString bookmark = m_bookmarkButton->toolTip();
    add(bookmark.isEmpty() ? QStringLiteral("Bookmark") : bookmark, &TranscriptNativeRow::bookmarkPassage, true);
    add(localizedText(QStringLiteral("transcript.selection.ask"), QStringLiteral("Ask AI about this")),
        &TranscriptNativeRow::askAboutPassage, m_presentation.canAskAI);
    // A negative start seeks nowhere, so it gets no entry.
    if (m_start && *m_start >= 0)
        add(localizedText(QStringLiteral("transcript.timestamp.play"), QStringLiteral("Jump to playback")),
            &TranscriptNativeRow::seek, m_presentation.canSeek);
    if (!m_speaker.isEmpty()) {
        menu->addSeparator();
        add(localizedText(QStringLiteral("transcript.speaker.statements"), QStringLiteral("Show speaker statements")),
            &TranscriptNativeRow::inspectSpeaker, bool(m_actions.inspectSpeaker));
        if (m_canEdit)
            add(localizedText(QStringLiteral("transcript.speaker.edit"), QStringLiteral("Edit speaker")),
                &TranscriptNativeRow::beginRename, true);
    }
    return menu;
}

void TranscriptNativeRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = passageMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup returns while the menu is still open, so the menu has to live on the heap.
    menu->popup(event->globalPos());
}

void TranscriptNativeRow::showMore()
{
    QMenu *menu = passageMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Finds the button as the last item of the bar's layout; a button appended after it would
    // become the menu's anchor instead.
    QWidget *more = m_actionBar->layout()->itemAt(m_actionBar->layout()->count() - 1)->widget();
    menu->popup(more->mapToGlobal(QPoint(0, more->height())));
}

void TranscriptNativeRow::copyPassage()
{
    // The copy action is called without a check, unlike inspectSpeaker, so configure must have
    // supplied it before the row is used.
    m_actions.copy(passageText());
}

void TranscriptNativeRow::bookmarkPassage()
{
    // Passes the row's own range, not a selection held by the document; a length of 0 means that
    // nothing is selected.
    m_actions.bookmark(m_sourceIndex, m_textView->selectedRange());
}

void TranscriptNativeRow::askAboutPassage()
{
    if (m_presentation.canAskAI)
        m_actions.askAI(passageText());
}

void TranscriptNativeRow::seek()
{
    // Checked here as well as in the menu and on the button, because the reader's abilities may
    // change while a menu is open.
    if (m_presentation.canSeek && m_start && *m_start >= 0)
        m_actions.seek(*m_start);
}

// Also reached from the editor's own button, so the editor is closed before the action runs.
void TranscriptNativeRow::inspectSpeaker()
{
    closeSpeakerEditor();
    if (m_actions.inspectSpeaker)
        m_actions.inspectSpeaker(m_speaker);
}

void TranscriptNativeRow::speakerClicked()
{
    if (m_canEdit)
        showSpeakerEditor();
    else
        inspectSpeaker();
}

void TranscriptNativeRow::beginRename()
{
    showSpeakerEditor();
}

// Takes a guarded pointer and the edit by value, so the coroutine does not depend on the row
// staying alive. A row that is gone, no longer editable or without a save is reported as a
// cancellation, not as an error message.
QCoro::Task<void> TranscriptNativeRow::saveThroughRow(QPointer<TranscriptNativeRow> row, SpeakerEdit edit)
{
    if (!row || !row->m_canEdit || !row->m_onSave)
        throw CancellationError();
    // The copy keeps the callback alive in the coroutine frame if the row is destroyed or
    // reconfigured while the save is suspended.
    const SpeakerSave save = row->m_onSave;
    co_await save(std::move(edit));
}

// m_isRenaming admits one editor at a time; it is reset when the popover closes, by whichever
// path.
void TranscriptNativeRow::showSpeakerEditor()
{
    if (!m_canEdit || m_speaker.isEmpty() || m_isRenaming)
        return;
    m_isRenaming = true;
    QPointer<TranscriptNativeRow> self(this);
    // Created without a parent, because the popover's layout adopts it.
    auto *editor = new SpeakerEditorView(
        m_speaker, m_sourceIndex, m_speakers, m_pendingEdit,
        [self](SpeakerEdit edit) { return saveThroughRow(self, std::move(edit)); }, bool(m_actions.inspectSpeaker));
    auto *popover = new SpeakerEditorPopover(editor, this);
    m_editorPopover = popover;
    connect(editor, &SpeakerEditorView::closeRequested, this, &TranscriptNativeRow::closeSpeakerEditor);
    // Ties the refusal to the save: while it runs, an outside click cannot close the popover, but
    // closeSpeakerEditor still can.
    connect(editor, &SpeakerEditorView::savingChanged, this, [this, popover](bool saving) {
        m_isSaving = saving;
        popover->setRefusesToClose(saving);
    });
    connect(editor, &SpeakerEditorView::inspectRequested, this, &TranscriptNativeRow::inspectSpeaker);
    connect(popover, &SpeakerEditorPopover::closed, this, [this, popover] {
        // After an outside click the pointer still names this popover and the state is reset here.
        // When closeSpeakerEditor started the closing, the pointer is already cleared and only the
        // deletion remains. The comparison also keeps an older popover from resetting the state of
        // a newer one.
        if (m_editorPopover == popover) {
            m_editorPopover = nullptr;
            m_isRenaming = false;
        }
        // Deletion is deferred because the close can come from within a signal of the popover's
        // own content, such as the Cancel button.
        popover->deleteLater();
    });
    popover->showBelow(m_speakerButton);
}

void TranscriptNativeRow::closeSpeakerEditor()
{
    if (SpeakerEditorPopover *popover = m_editorPopover) {
        // Cleared before dismissing, because the closed signal arrives during that call and its
        // handler compares this pointer.
        m_editorPopover = nullptr;
        popover->dismiss();
    }
    m_isRenaming = false;
    m_isSaving = false;
}

} // namespace quendel
