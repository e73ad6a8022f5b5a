/*
 * Lays out the empty Ask screen as one centred, vertically scrolling column and keeps it in step
 * with three inputs: the situation, the surface's size and the theme. The constructor builds every
 * widget once; afterwards nothing is created or removed. The setters store a value and let
 * applyState show or hide blocks, resizes lead to applySize, and theme changes lead to
 * applyColours. Labels register themselves in shared lists while they are built, so the size and
 * colour passes reach them without knowing which block they sit in. Clicks leave as signals.
 */
#include "ask/screen/askhomesurface.h"

#include "ask/screen/asksuggestionchip.h"
#include "ask/screen/asksuggestionflow.h"
#include "core/localizedtext.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"
#include "ui/design/plaintext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace quendel {

namespace {

// The limit itself counts as wide: a width of 499 gives a 30 px greeting and 20 px sides, 500
// gives 38 and 32.
constexpr int narrowWidth = 500;
constexpr int tallHeight = 600;
constexpr int suggestionSpacing = 8;
constexpr int contentMaxWidth = 670;

// The caller still has to add the label to m_wrappedLabels; without that, applySize never gives it
// a width and a matching height.
QLabel *makeLabel(const QString &content, qreal pixelSize, QWidget *parent)
{
    auto *label = plainLabel(content, parent);
    label->setFont(Theme::uiFont(pixelSize));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

/// Wraps `widget` with space above and below, centred in the column.
QWidget *withMargins(QWidget *widget, int top, int bottom)
{
    // The box starts without a parent, so the caller must put it into a layout at once; the
    // layout's widget then owns it.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, top, 0, bottom);
    layout->addWidget(widget, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

AskHomeSurface::AskHomeSurface(QWidget *composer, QList<AskSuggestion> suggestions, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Content is fitted to the viewport's width by applySize, so only vertical scrolling is
    // needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(0);
    // This stretch and the one after the footnote share spare height equally, which centres the
    // column; when the window is short both shrink to nothing.
    m_column->addStretch(1);

    m_symbol = new QLabel(content);
    m_symbol->setAlignment(Qt::AlignHCenter);
    m_column->addWidget(withMargins(m_symbol, 0, 22));

    m_greeting = makeLabel(localizedEnglishText("What would you like to know?"), 38, content);
    m_wrappedLabels.append({m_greeting, 650});
    m_column->addWidget(m_greeting, 0, Qt::AlignHCenter);

    m_subtitle = makeLabel(localizedEnglishText("Find the answers in your conversations."), 14, content);
    m_secondaryLabels.append(m_subtitle);
    // QWIDGETSIZE_MAX means no cap of its own: the label takes the full column width.
    m_wrappedLabels.append({m_subtitle, QWIDGETSIZE_MAX});
    m_column->addWidget(withMargins(m_subtitle, 13, 28));

    m_unavailableBlock = makeUnavailableBlock();
    m_column->addWidget(m_unavailableBlock);
    m_firstConversationBlock = makeFirstConversationBlock();
    m_column->addWidget(m_firstConversationBlock);

    // Centred: the composer caps its own width, the space beside it is shared evenly.
    composer->setParent(content);
    composer->setSizePolicy(QSizePolicy::Expanding, composer->sizePolicy().verticalPolicy());
    auto *composerRow = new QHBoxLayout;
    composerRow->addStretch(1);
    // With a stretch of 1000 against 1 and 1, the composer takes nearly all the width until it
    // reaches its maximum; only then do the side stretches grow.
    composerRow->addWidget(composer, 1000);
    composerRow->addStretch(1);
    m_column->addLayout(composerRow);

    m_suggestionArea = new QWidget(content);
    m_suggestionArea->setMaximumWidth(contentMaxWidth);
    auto *flow = new AskSuggestionFlow(suggestionSpacing, m_suggestionArea);
    for (const AskSuggestion &suggestion : suggestions) {
        auto *chip = new AskSuggestionChip(suggestion, m_suggestionArea);
        // The prompt is captured by value because the suggestions list is gone once the
        // constructor returns. It is translated at the click, not when the chip is made.
        connect(chip, &QAbstractButton::clicked, this, [this, prompt = suggestion.prompt] {
            Q_EMIT suggestionChosen(localizedText(prompt, prompt));
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    auto *suggestionBox = withMargins(m_suggestionArea, 20, 0);
    m_column->addWidget(suggestionBox);
    // From here the member means the outer box, so hiding it also removes the 20 px above the
    // chips. The flow and the chips keep the inner widget as their parent.
    m_suggestionArea = suggestionBox;

    m_footnote = makeLabel(localizedEnglishText("Answers connected to your recordings."), 11, content);
    m_wrappedLabels.append({m_footnote, QWIDGETSIZE_MAX});
    m_column->addWidget(withMargins(m_footnote, 25, 0));
    m_column->addStretch(1);

    setWidget(content);
    connect(&Theme::shared(), &Theme::changed, this, &AskHomeSurface::applyColours);
    applyColours();
    // Needed once here because the setters return early for the default values; a surface nobody
    // has configured shows the first-conversation block. The blocks must already be in the column,
    // since showing a parentless widget would open it as a window.
    applyState();
    applySize();
}

QWidget *AskHomeSurface::makeUnavailableBlock()
{
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 14, 0, 14);
    layout->setSpacing(8);
    auto *message = makeLabel(localizedEnglishText("Ask Quendel is not available yet."), 13, block);
    m_secondaryLabels.append(message);
    m_wrappedLabels.append({message, QWIDGETSIZE_MAX});
    layout->addWidget(message, 0, Qt::AlignHCenter);
    auto *openLibrary = new QPushButton(localizedEnglishText("Open library"), block);
    connect(openLibrary, &QPushButton::clicked, this, &AskHomeSurface::libraryRequested);
    layout->addWidget(openLibrary, 0, Qt::AlignHCenter);
    return block;
}

QWidget *AskHomeSurface::makeFirstConversationBlock()
{
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(8);
    auto *message = makeLabel(
        localizedEnglishText("Your knowledge starts with a conversation. Record or import your first conversation to get started."),
        13, block);
    // Registered for the secondary colour here and for a 400 px cap below, so this block must be
    // built before the first applyColours and applySize.
    m_secondaryLabels.append(message);
    m_wrappedLabels.append({message, 400});
    layout->addWidget(message, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *record = new WorkspaceActionButton(localizedEnglishText("Record a conversation"), true, block);
    connect(record, &QAbstractButton::clicked, this, &AskHomeSurface::recordRequested);
    buttons->addWidget(record);
    auto *openLibrary = new WorkspaceActionButton(localizedEnglishText("Open library"), false, block);
    connect(openLibrary, &QAbstractButton::clicked, this, &AskHomeSurface::libraryRequested);
    buttons->addWidget(openLibrary);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return block;
}

void AskHomeSurface::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    applyState();
}

void AskHomeSurface::setTranscriptCount(int count)
{
    if (count == m_transcriptCount)
        return;
    m_transcriptCount = count;
    applyState();
}

// Being unavailable wins over having no transcripts, so at most one block shows. With Ask
// unavailable and a count of 0 the result is unavailable, not firstConversation.
AskHomeSurface::StateBlock AskHomeSurface::stateBlock() const
{
    if (!m_available)
        return StateBlock::unavailable;
    return m_transcriptCount == 0 ? StateBlock::firstConversation : StateBlock::none;
}

bool AskHomeSurface::showsSuggestions() const
{
    return m_available && m_transcriptCount > 0;
}

int AskHomeSurface::greetingPixelSize() const
{
    return width() < narrowWidth ? 30 : 38;
}

// The bottom margin grows only above 600: a height of 600 gives 30, 601 gives 90.
QMargins AskHomeSurface::columnMargins() const
{
    const int side = width() < narrowWidth ? 20 : 32;
    return {side, 28, side, height() > tallHeight ? 90 : 30};
}

void AskHomeSurface::applyState()
{
    const StateBlock block = stateBlock();
    m_unavailableBlock->setVisible(block == StateBlock::unavailable);
    m_firstConversationBlock->setVisible(block == StateBlock::firstConversation);
    m_suggestionArea->setVisible(showsSuggestions());
}

// Sets the greeting's font first, because the label heights measured further down depend on it.
// Hidden blocks are sized too, so applyState can show one without another size pass.
void AskHomeSurface::applySize()
{
    QFont greetingFont = Theme::uiFont(greetingPixelSize(), QFont::Medium);
    greetingFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.1);
    m_greeting->setFont(greetingFont);
    m_greeting->ensurePolished();
    const QMargins margins = columnMargins();
    m_column->setContentsMargins(margins);
    // Wrapped text is as wide as the column allows (up to its cap), so its height is measured at
    // the width it is drawn at and it stays centred.
    const int available = std::max(0, viewport()->width() - margins.left() - margins.right());
    // With a 800 px viewport and 32 px sides, 736 is available: the greeting gets 650, the
    // subtitle 736 and the first-conversation message 400. With 480 and 20 px sides, 440 is
    // available and the greeting gets all of it.
    for (const auto &[label, cap] : m_wrappedLabels) {
        const int width = std::min(cap, available);
        label->setFixedSize(width, label->heightForWidth(width));
    }
}

// The colours are resolved to fixed values and the symbol is drawn into a pixmap, so neither
// follows the theme alone; all of it is redone on each change.
void AskHomeSurface::applyColours()
{
    const Theme &theme = Theme::shared();
    m_symbol->setPixmap(symbols::icon(QStringLiteral("waveform"), theme.color(palette::workspaceAccentColor))
                            .pixmap(36, 36));
    setTextColor(m_greeting, theme.color(palette::workspacePrimaryTextColor));
    for (QLabel *label : m_secondaryLabels)
        setTextColor(label, theme.color(palette::workspaceSecondaryTextColor));
    setTextColor(m_footnote, theme.color(palette::workspaceSecondaryTextColor, 0.7));
}

void AskHomeSurface::resizeEvent(QResizeEvent *event)
{
    // Also reached when a scroll bar appears or goes, since that resizes the viewport whose width
    // applySize reads.
    QScrollArea::resizeEvent(event);
    applySize();
}

} // namespace quendel
