/*
 * Lays out and refreshes the export panel: a header, a card naming the transcript, a grid of
 * destinations, a status area and a footer with the actions. The constructor builds the widgets
 * once, and from then on setInputs is the way new state comes in, with the last inputs kept in
 * m_inputs so that a theme change can redraw from them. User actions go out only as signals; the
 * panel does not change its own inputs in response, so the owner has to answer with another
 * setInputs call.
 */
#include "export/transcriptexportpanel.h"

#include "core/localizedtext.h"
#include "export/exportdestinationbutton.h"
#include "ui/design/activityindicator.h"
#include "ui/design/plaintext.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"
#include "ui/design/workspaceseparator.h"
#include "ui/design/workspacesurfacecard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr int panelWidth = 480;
// Applied on both sides, so the card gets 480 - 48 = 432 pixels. Its padding (24), symbol (24) and
// the gap beside the symbol (12) leave 372 for the text.
constexpr int contentMargin = 24;
// Width of the card's text column: the panel less the margins, the card's padding and its symbol.
constexpr int cardTextWidth = panelWidth - 2 * contentMargin - 2 * 12 - 24 - 12;
const QColor errorRed(220, 53, 69);

// The label starts out empty; its colour is set separately, in updateColors or updateStatus.
QLabel *textLabel(int pixelSize, QFont::Weight weight, QWidget *parent)
{
    QLabel *label = plainLabel({}, parent);
    label->setFont(Theme::uiFont(pixelSize, weight));
    return label;
}

/// `text` cut after two lines of `width`, the second ending in an ellipsis when more follows.
QString twoLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    // There is no valid line for empty text, which is then returned as it is.
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return text;
    }
    // The width has to be set before the line's length is read, since it decides how many
    // characters fit.
    first.setLineWidth(width);
    const QString firstLine = text.mid(first.textStart(), first.textLength()).trimmed();
    // Trimming drops the space at which the line broke, so the second line does not start with a
    // gap.
    const QString rest = text.mid(first.textStart() + first.textLength()).trimmed();
    layout.endLayout();
    if (rest.isEmpty())
        return firstLine;
    // The remainder is elided as one single line: text that would need three lines shows its first
    // in full and the second cut with an ellipsis, while a remainder that fits stays whole.
    return firstLine + u'\n' + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}

// The colour and the pixel ratio are baked into the pixmap, so this must be called again when the
// theme changes. The pixmap is asked for 2 pixels larger than pixelSize: 14 gives 16 by 16, which
// just fills a box of 16, and 18 gives 20 by 20, centred in a box of 24.
void setSymbol(QLabel *label, const QString &name, const QColor &color, int pixelSize, int box)
{
    label->setFixedSize(box, box);
    const QIcon icon = symbols::icon(name, color);
    label->setPixmap(icon.pixmap(QSize(pixelSize + 2, pixelSize + 2), label->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("symbol", name);
}

} // namespace

// The order matters. The build methods create the labels and buttons that updateColors and
// setInputs use without a null check, so both run last.
TranscriptExportPanel::TranscriptExportPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TranscriptExportPanel"));
    setFixedWidth(panelWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Keeps the panel at the size its layout asks for, so it grows or shrinks when a status row is
    // shown or hidden.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    content->setSpacing(20);
    buildHeader(content);
    buildCard(content);
    buildDestinations(content);
    buildStatus(content);
    outer->addLayout(content);
    const bool contrast = Theme::shared().appearance().increasedContrast();
    outer->addWidget(new WorkspaceSeparator(this, contrast ? 0.4 : 0.09));
    buildFooter(outer);

    connect(&Theme::shared(), &Theme::changed, this, &TranscriptExportPanel::updateColors);
    updateColors();
    // Applies the default inputs, so that texts, visibility and enabled states agree with m_inputs
    // before the owner's first call.
    setInputs(m_inputs);
}

void TranscriptExportPanel::buildHeader(QVBoxLayout *content)
{
    auto *row = new QHBoxLayout;
    auto *heading = textLabel(20, QFont::DemiBold, this);
    heading->setText(localizedEnglishText("Export"));
    heading->setObjectName(QStringLiteral("exportHeading"));
    heading->setAccessibleName(heading->text());
    row->addWidget(heading);
    row->addStretch();
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("exportCloseButton"));
    close->setAutoRaise(true);
    close->setFixedSize(28, 28);
    close->setIconSize(QSize(12, 12));
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(localizedEnglishText("Close"));
    close->setAccessibleName(localizedEnglishText("Close"));
    // The secondary button in the footer sends the same signal. Closing is left to whoever
    // receives it.
    connect(close, &QToolButton::clicked, this, &TranscriptExportPanel::closeRequested);
    m_close = close;
    row->addWidget(close);
    content->addLayout(row);
}

void TranscriptExportPanel::buildCard(QVBoxLayout *content)
{
    auto *card = new WorkspaceSurfaceCard(this);
    card->setObjectName(QStringLiteral("exportTranscriptCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *symbol = new QLabel(card);
    // No member points to this label: updateColors finds it by this object name and gives it its
    // picture. Change the name in both places, or the card has no symbol.
    symbol->setObjectName(QStringLiteral("exportCardSymbol"));
    symbol->setFixedSize(24, 28);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = textLabel(13, QFont::Medium, card);
    m_title->setObjectName(QStringLiteral("exportTitle"));
    // The same width that updateTitle uses to cut the text, so the two prepared lines fit the
    // label.
    m_title->setFixedWidth(cardTextWidth);
    m_section = textLabel(12, QFont::Normal, card);
    m_section->setObjectName(QStringLiteral("exportSection"));
    // Labels in this list get the secondary colour in updateColors, at construction and after each
    // theme change.
    m_secondaryTexts << m_section;
    column->addWidget(m_title);
    column->addWidget(m_section);
    row->addLayout(column, 1);
    content->addWidget(card);
}

void TranscriptExportPanel::buildDestinations(QVBoxLayout *content)
{
    auto *chooser = new QVBoxLayout;
    chooser->setSpacing(8);
    auto *caption = textLabel(11, QFont::Medium, this);
    caption->setText(localizedEnglishText("Destination"));
    m_secondaryTexts << caption;
    chooser->addWidget(caption);
    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("exportDestinationGrid"));
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int index = 0;
    for (const TranscriptExportDestination destination : allTranscriptExportDestinations()) {
        auto *button = new ExportDestinationButton(destination, m_grid);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // A click toggles: keep the chosen one checked, the sheet says which is selected.
            button->setChecked(button->destination() == m_inputs.destination);
            // m_inputs still holds the old destination here. The check mark moves only when
            // setInputs brings the new one.
            Q_EMIT destinationChosen(button->destination());
        });
        // Two columns, filled row by row: index 3 goes to row 1, column 1, and index 4 to row 2,
        // column 0.
        grid->addWidget(button, index / 2, index % 2);
        m_destinations << button;
        ++index;
    }
    chooser->addWidget(m_grid);
    content->addLayout(chooser);
}

// Builds two alternative rows, one for a message and one for the connection. updateStatus shows
// one of them at a time.
void TranscriptExportPanel::buildStatus(QVBoxLayout *content)
{
    m_messageRow = new QWidget(this);
    m_messageRow->setObjectName(QStringLiteral("exportMessageRow"));
    auto *messageLayout = new QHBoxLayout(m_messageRow);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(10);
    m_messageSpinner = new ActivityIndicator(16, m_messageRow);
    m_messageSymbol = new QLabel(m_messageRow);
    m_messageSymbol->setObjectName(QStringLiteral("exportMessageSymbol"));
    m_messageSymbol->setFixedSize(16, 16);
    m_message = textLabel(12, QFont::Normal, m_messageRow);
    m_message->setObjectName(QStringLiteral("exportMessage"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    messageLayout->addWidget(m_messageSpinner, 0, Qt::AlignTop);
    messageLayout->addWidget(m_messageSymbol, 0, Qt::AlignTop);
    messageLayout->addWidget(m_message, 1);
    content->addWidget(m_messageRow);

    m_connectionRow = new QWidget(this);
    m_connectionRow->setObjectName(QStringLiteral("exportConnectionRow"));
    auto *connectionLayout = new QHBoxLayout(m_connectionRow);
    connectionLayout->setContentsMargins(0, 0, 0, 0);
    connectionLayout->setSpacing(8);
    m_connectionSymbol = new QLabel(m_connectionRow);
    m_connectionSymbol->setObjectName(QStringLiteral("exportConnectionSymbol"));
    connectionLayout->addWidget(m_connectionSymbol, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    m_account = textLabel(12, QFont::Medium, m_connectionRow);
    m_account->setObjectName(QStringLiteral("exportConnectionAccount"));
    m_target = textLabel(12, QFont::Normal, m_connectionRow);
    m_target->setObjectName(QStringLiteral("exportConnectionTarget"));
    m_connectionNote = textLabel(12, QFont::Normal, m_connectionRow);
    m_connectionNote->setObjectName(QStringLiteral("exportConnectionNote"));
    // The note and the account wrap freely. The target does not need to, as twoLines has already
    // cut it to at most two lines.
    m_connectionNote->setWordWrap(true);
    m_account->setWordWrap(true);
    m_secondaryTexts << m_target << m_connectionNote;
    lines->addWidget(m_account);
    lines->addWidget(m_target);
    lines->addWidget(m_connectionNote);
    connectionLayout->addLayout(lines, 1);
    content->addWidget(m_connectionRow);
}

void TranscriptExportPanel::buildFooter(QVBoxLayout *outer)
{
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(contentMargin, 16, contentMargin, 16);
    footer->setSpacing(12);
    m_restart = new QPushButton(localizedEnglishText("Create another export"), this);
    m_restart->setObjectName(QStringLiteral("exportRestartButton"));
    m_restart->setFlat(true);
    m_restart->setCursor(Qt::PointingHandCursor);
    m_restart->setFont(Theme::uiFont(12, QFont::Medium));
    // Inside a QDialog a push button is an auto-default button unless told otherwise, and Enter
    // could then trigger a restart.
    m_restart->setAutoDefault(false);
    connect(m_restart, &QPushButton::clicked, this, &TranscriptExportPanel::restartRequested);
    m_initializing = new ActivityIndicator(14, this);
    m_initializing->setObjectName(QStringLiteral("exportInitializing"));
    footer->addWidget(m_restart);
    footer->addWidget(m_initializing);
    footer->addStretch();
    // Both action buttons are created without text; setInputs gives them their labels.
    m_secondary = new WorkspaceActionButton(QString(), false, this);
    m_secondary->setObjectName(QStringLiteral("exportSecondaryButton"));
    connect(m_secondary, &QAbstractButton::clicked, this, &TranscriptExportPanel::closeRequested);
    m_primary = new WorkspaceActionButton(QString(), true, this);
    m_primary->setObjectName(QStringLiteral("exportPrimaryButton"));
    connect(m_primary, &QAbstractButton::clicked, this, &TranscriptExportPanel::primaryActionRequested);
    footer->addWidget(m_secondary);
    footer->addWidget(m_primary);
    outer->addLayout(footer);
}

// The switch has no default label, so compilers can warn when a new destination is not handled.
// Email leaves the switch for the last return, which also gives the function a result after it.
QString TranscriptExportPanel::destinationHint(TranscriptExportDestination destination)
{
    switch (destination) {
    case TranscriptExportDestination::GoogleDocs:
    case TranscriptExportDestination::Notion:
        return localizedEnglishText("Connect your account and choose a location in your browser.");
    case TranscriptExportDestination::Docx:
    case TranscriptExportDestination::Pdf:
    case TranscriptExportDestination::Markdown:
        return localizedEnglishText("Save a copy of the selected section to this computer.");
    case TranscriptExportDestination::Email: break;
    }
    return localizedEnglishText("Send the selected section to your account email.");
}

// Gives null when no button was built for the destination, so callers have to check.
ExportDestinationButton *TranscriptExportPanel::destinationButton(TranscriptExportDestination destination) const
{
    for (ExportDestinationButton *button : m_destinations)
        if (button->destination() == destination)
            return button;
    return nullptr;
}

QStringList TranscriptExportPanel::connectionLines() const
{
    QStringList lines;
    // isHidden looks at the label's own flag, whereas isVisible would also be false while the row
    // or the whole panel is not on screen. The lines can therefore be read before the panel is
    // shown, and also while a message covers the connection row.
    for (QLabel *label : {m_account, m_target, m_connectionNote})
        if (!label->isHidden())
            lines << label->text();
    return lines;
}

// Replaces the whole state at once. Every call sets each dependent widget again, so the order of
// earlier calls leaves no trace in the header card, the grid or the footer.
void TranscriptExportPanel::setInputs(const ExportPanelInputs &inputs)
{
    m_inputs = inputs;
    updateTitle();
    m_section->setText(inputs.section);
    for (ExportDestinationButton *button : m_destinations)
        button->setChecked(button->destination() == inputs.destination);
    // The destination can be changed only before an export starts. Disabling the grid disables all
    // buttons in it, and restarting needs inputs with all three flags cleared to open it again.
    m_grid->setEnabled(!inputs.isBusy && !inputs.hasPendingExport && !inputs.isComplete);

    m_restart->setVisible(inputs.isComplete);
    m_restart->setEnabled(!inputs.isBusy);
    // The start-up indicator gives way to the restart button: once the export is complete it stays
    // hidden even if isInitializing is still set.
    m_initializing->setVisible(!inputs.isComplete && inputs.isInitializing);
    // Only the wording differs, as the button asks to close in both cases. "Cancel" is shown while
    // nothing is pending or complete.
    m_secondary->setText(inputs.isComplete || inputs.hasPendingExport ? localizedEnglishText("Close")
                                                                      : localizedText(QStringLiteral("common.cancel"),
                                                                                      QStringLiteral("Cancel")));
    // The size hint depends on the text, so the layout is told to measure the button again.
    m_secondary->updateGeometry();
    // A completed e-mail export leaves only the secondary button and the restart button. For a
    // completed PDF the primary button stays, with the title and enabled state from the inputs.
    m_primary->setVisible(!(inputs.isComplete && inputs.destination == TranscriptExportDestination::Email));
    m_primary->setText(inputs.primaryTitle);
    m_primary->setEnabled(inputs.canPerformPrimaryAction);
    m_primary->updateGeometry();
    updateStatus();
}

// The label may hold shortened text, so the tooltip is made from the full title. The cut is
// measured with the label's own font, which must be set before this runs.
void TranscriptExportPanel::updateTitle()
{
    m_title->setText(twoLines(m_inputs.title, m_title->font(), cardTextWidth));
    m_title->setToolTip(plainRichText(m_inputs.title));
}

// A message takes precedence over the connection details. This runs for new inputs and for theme
// changes alike, because the symbols have to be drawn again in the current colours.
void TranscriptExportPanel::updateStatus()
{
    Theme &theme = Theme::shared();
    const bool hasMessage = !m_inputs.message.isEmpty();
    m_messageRow->setVisible(hasMessage);
    m_connectionRow->setVisible(!hasMessage);
    if (hasMessage) {
        // The spinner and the symbol take turns in the same place at the start of the row, so
        // exactly one of them shows beside a message.
        m_messageSpinner->setVisible(m_inputs.isBusy);
        m_messageSymbol->setVisible(!m_inputs.isBusy);
        // An error wins over completion: with both flags set the exclamation mark is shown, not
        // the check mark.
        if (m_inputs.messageIsError)
            setSymbol(m_messageSymbol, QStringLiteral("exclamationmark.circle"), errorRed, 14, 16);
        else
            setSymbol(m_messageSymbol, m_inputs.isComplete ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("info.circle"),
                      theme.color(palette::workspaceAccentColor), 14, 16);
        m_message->setText(m_inputs.message);
        if (m_inputs.messageIsError)
            setTextColor(m_message, errorRed);
        else
            setTextColor(m_message, palette::workspaceSecondaryTextColor);
        m_messageRow->setAccessibleName(m_inputs.message);
        // The connection labels keep their earlier contents under a message, and are refreshed by
        // the next update without one.
        return;
    }
    const std::optional<ExportConnection> &connection = m_inputs.connection;
    // True only when a connection exists and says it is connected, which makes the accesses
    // through the optional below valid.
    const bool connected = connection && connection->connected;
    setSymbol(m_connectionSymbol, connected ? QStringLiteral("checkmark.circle") : QStringLiteral("info.circle"),
              theme.color(palette::workspaceSecondaryTextColor), 12, 16);
    m_account->setVisible(connected);
    m_target->setVisible(connected && connection->targetName);
    if (connected) {
        // Without an account name the destination's title takes its place, so the first line is
        // not left blank for want of a name.
        m_account->setText(connection->account.value_or(transcriptExportDestinationTitle(m_inputs.destination)));
        // Without a target the text becomes empty, which twoLines returns unchanged; the label is
        // hidden in that case.
        m_target->setText(twoLines(connection->targetName.value_or(QString()), m_target->font(), cardTextWidth));
        m_connectionNote->setText(
            localizedEnglishText("You can change the location or disconnect your account in the next step."));
    } else {
        m_connectionNote->setText(destinationHint(m_inputs.destination));
    }
}

// Runs at construction and on each theme change. Text colours are set per label, while icons and
// pixmaps have to be made anew since they carry their colour.
void TranscriptExportPanel::updateColors()
{
    Theme &theme = Theme::shared();
    for (QLabel *label : m_secondaryTexts)
        setTextColor(label, palette::workspaceSecondaryTextColor);
    setTextColor(m_account, palette::workspacePrimaryTextColor);
    setTextColor(m_title, palette::workspacePrimaryTextColor);
    // The cast gives access to setIcon, and the icon is skipped if m_close is not a tool button.
    if (auto *close = qobject_cast<QToolButton *>(m_close))
        close->setIcon(symbols::icon(QStringLiteral("xmark"), palette::workspaceSecondaryTextColor));
    setTextColor(m_restart, palette::workspaceSecondaryTextColor);
    // This also replaces the label's first fixed size of 24 by 28 with 24 by 24.
    if (auto *symbol = findChild<QLabel *>(QStringLiteral("exportCardSymbol")))
        setSymbol(symbol, QStringLiteral("doc.text"), theme.color(palette::workspaceSecondaryTextColor), 18, 24);
    updateStatus();
    // Schedules a repaint, because the background is drawn in paintEvent and not by a child
    // widget.
    update();
}

void TranscriptExportPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is looked up at each paint, so a repaint is enough to pick up a new theme.
    painter.fillRect(rect(), Theme::shared().color(palette::sidebarBackgroundColor));
}

} // namespace quendel
