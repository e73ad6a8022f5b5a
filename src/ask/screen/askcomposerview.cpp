/*
 * Lays out and paints the question card, and turns clicks, key submits and edits into signals for
 * its owner. The busy and available flags are set from outside, while the draft lives in the input
 * and is read from there each time. Changes to any of the three lead to showButton(), which
 * derives the round button's symbol, label and enabled state from m_busy and canSend(). Colours
 * are looked up at paint time, so a change of scheme needs little more than a repaint.
 */
#include "ask/screen/askcomposerview.h"

#include "core/localizedtext.h"
#include "transcripts/chat/promptinputtextview.h"
#include "ui/design/mnemonicsafe.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace quendel {

namespace {

constexpr int editorMinHeight = 26;
constexpr int cardMaxWidth = 720;

/// The send or stop button: a symbol on a circle, accent-filled while it can act.
class RoundActionButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Plain members that do not repaint by themselves: showButton() sets both and then calls
    // update().
    QString symbol;
    bool active = false;

protected:
    // The base class is not called, so the style's own hover, pressed and focus looks do not
    // appear.
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::shared();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(active ? theme.color(palette::workspaceAccentColor)
                                : theme.color(palette::workspacePrimaryTextColor, 0.055));
        // The half-pixel inset keeps the smoothed edge inside the widget: a 35 pixel button gets a
        // circle 34 pixels wide.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const QColor ink = active ? QColor(Qt::white) : theme.color(palette::workspaceSecondaryTextColor, 0.5);
        symbols::paint(painter, QRectF(rect()), symbol, ink, 16);
    }
};

} // namespace

int composerFontPixelSize()
{
    return 14;
}

int composerMaxEditorHeight()
{
    // One line is rounded up before it is multiplied, so six lines fit in whole pixels: a spacing
    // of 16.4 gives 17 * 6 = 102, plus the room below the last line. Being static, the height is
    // worked out on the first call and kept from then on.
    static const int height = int(std::ceil(QFontMetricsF(Theme::uiFont(composerFontPixelSize())).lineSpacing())) * 6
        + PromptInputTextView::roomBelowLastLine;
    return height;
}

AskComposerView::AskComposerView(QWidget *parent)
    : QWidget(parent)
    , m_input(new PromptInputTextView(PromptInputTextView::Configuration::Ask, this))
    , m_scope(new QToolButton(this))
    , m_send(new RoundActionButton(this))
{
    setMaximumWidth(cardMaxWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);
    m_input->setFont(Theme::uiFont(composerFontPixelSize()));
    m_input->setPlaceholder(localizedEnglishText("Ask about your conversations\u2026"));
    m_input->setVerticalTextInset(0);
    m_input->setHeightLimits(editorMinHeight, composerMaxEditorHeight());
    // Only the starting height; calculatedHeightChanged, connected below, sets the fixed height
    // anew afterwards.
    m_input->setFixedHeight(editorMinHeight);
    auto *inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(3, 0, 3, 0);
    inputRow->addWidget(m_input);
    stack->addLayout(inputRow);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    m_scope->setAutoRaise(true);
    m_scope->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_scope->setIcon(symbols::icon(QStringLiteral("slider.horizontal.3"), palette::workspaceSecondaryTextColor));
    m_scope->setFont(Theme::uiFont(12));
    m_scope->setAccessibleName(localizedEnglishText("Search scope"));
    m_scope->setToolTip(localizedEnglishText("Search scope"));
    controls->addWidget(m_scope);
    controls->addStretch(1);
    m_send->setFixedSize(35, 35);
    controls->addWidget(m_send);
    stack->addLayout(controls);

    connect(m_input, &PromptInputTextView::calculatedHeightChanged, m_input, &QWidget::setFixedHeight);
    connect(m_input, &PromptInputTextView::submitted, this, &AskComposerView::submitFromKeyboard);
    // The flag is kept for paintEvent(), which outlines the card in the accent colour while it is
    // set.
    connect(m_input, &PromptInputTextView::focusChanged, this, [this](bool focused) {
        m_focused = focused;
        update();
    });
    // The button is updated before the signal goes out, so a listener already finds it matching
    // the new draft.
    connect(m_input, &PromptInputTextView::textChanged, this, [this] {
        showButton();
        Q_EMIT draftChanged(draft());
    });
    connect(m_scope, &QToolButton::clicked, this, &AskComposerView::scopeRequested);
    // Busy is tested first, so a click during an answer means stop even when the draft could be
    // sent.
    connect(m_send, &QToolButton::clicked, this, [this] {
        if (m_busy)
            Q_EMIT cancelRequested();
        else if (canSend())
            Q_EMIT sendRequested();
    });
    // Called directly because the connection below brings only later scheme changes; showButton()
    // likewise gives the button its first symbol and label.
    followScheme();
    connect(&Theme::shared(), &Theme::changed, this, &AskComposerView::followScheme);
    showButton();
}

// Without the disconnect, the connections to this object would last until ~QObject, and a late
// focusChanged could still run the lambda that writes m_focused.
AskComposerView::~AskComposerView()
{
    // ~QWidget takes the focus from the input after this part of the composer is gone.
    disconnect(m_input, nullptr, this, nullptr);
}

void AskComposerView::followScheme()
{
    // The input keeps the placeholder colour it is given; the scheme's own is handed over anew.
    m_input->setPlaceholderColor(Theme::qtPalette(Theme::shared().scheme()).color(QPalette::PlaceholderText));
    update();
}

void AskComposerView::setScopeTitle(const QString &title)
{
    // A tool button takes an ampersand in its text as a shortcut marker, so a title such as "R&D"
    // has to pass through mnemonicSafe().
    m_scope->setText(mnemonicSafe(title));
}

void AskComposerView::setBusy(bool busy)
{
    m_busy = busy;
    showButton();
}

void AskComposerView::setAvailable(bool available)
{
    m_available = available;
    showButton();
}

QString AskComposerView::draft() const
{
    return m_input->text();
}

void AskComposerView::setDraft(const QString &draft)
{
    m_input->setText(draft);
}

bool AskComposerView::canSend() const
{
    // A draft of three spaces trims to nothing and so cannot go, but the draft itself keeps its
    // spaces.
    return m_available && !draft().trimmed().isEmpty();
}

void AskComposerView::submitFromKeyboard()
{
    // The test of canSend() with busy added: a submit from the keyboard during an answer does
    // nothing, where a click would cancel.
    if (m_busy || !m_available || draft().trimmed().isEmpty())
        return;
    Q_EMIT sendRequested();
}

void AskComposerView::showButton()
{
    // The unchecked cast relies on the constructor, which makes m_send a RoundActionButton; the
    // class is local to this file, so the header can only name its base.
    auto *button = static_cast<RoundActionButton *>(m_send);
    button->symbol = m_busy ? QStringLiteral("stop.fill") : QStringLiteral("arrow.up");
    button->active = m_busy || canSend();
    // Busy alone enables the button, so an answer can be stopped with an empty draft or while Ask
    // is unavailable.
    button->setEnabled(m_busy || canSend());
    const QString label = m_busy ? localizedEnglishText("Stop response") : localizedEnglishText("Send question");
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->update();
}

void AskComposerView::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The larger inset at the bottom leaves room for the shadow: the card ends 6.5 pixels above
    // the widget's edge, and its copy moved down by 5 ends 1.5 above it.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -6.5), 22, 22);
    const bool dark = theme.scheme() == ColorScheme::Dark;
    // The shadow is filled before the card, which then covers all but its lower rim; the dark
    // scheme has none.
    if (!dark)
        painter.fillPath(card.translated(0, 5), QColor(0, 0, 0, 9));
    painter.fillPath(card, dark ? QColor::fromRgbF(0.16f, 0.16f, 0.16f) : QColor(Qt::white));
    painter.setPen(QPen(m_focused ? theme.color(palette::workspaceAccentColor, 0.4)
                                  : theme.color(palette::workspacePrimaryTextColor, 0.09),
                        1));
    // The painter has no brush set, so this draws the outline alone and leaves the fill as it is.
    painter.drawPath(card);
}

} // namespace quendel
