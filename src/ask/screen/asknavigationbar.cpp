/*
 * Builds the Ask screen's top bar: a title at the leading edge and four icon buttons at the
 * trailing one. The bar holds no state and takes no action itself; each click is passed on as a
 * signal for the owner to handle. A new conversation can be requested in two ways, by button or by
 * keyboard shortcut, and both emit the same signal.
 */
#include "ask/screen/asknavigationbar.h"

#include "core/localizedtext.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace quendel {

namespace {

// The buttons show only an icon, so the label serves as both tooltip and accessible name; without
// it a screen reader would have nothing to read.
QToolButton *barButton(const QString &symbol, const QString &label, const DynamicColor &colour, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(34, 36);
    button->setIcon(symbols::icon(symbol, colour));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

} // namespace

AskNavigationBar::AskNavigationBar(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 6);
    row->setSpacing(4);
    auto *title = new QLabel(localizedEnglishText("Ask Quendel"), this);
    QFont titleFont = Theme::uiFont(15, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    title->setFont(titleFont);
    setTextColor(title, palette::workspaceSecondaryTextColor);
    row->addWidget(title);
    row->addSpacing(10);
    // Takes all spare width, which pushes the buttons to the trailing edge.
    row->addStretch(1);

    m_new = barButton(QStringLiteral("square.and.pencil"), localizedEnglishText("New conversation"),
                      palette::workspaceSecondaryTextColor, this);
    m_history = barButton(QStringLiteral("clock.arrow.circlepath"), localizedEnglishText("Conversation history"),
                          palette::workspaceSecondaryTextColor, this);
    m_library = barButton(QStringLiteral("rectangle.stack"), localizedEnglishText("Open library"),
                          palette::workspaceSecondaryTextColor, this);
    m_record = barButton(QStringLiteral("waveform"), localizedEnglishText("Record a conversation"), palette::workspaceAccentColor,
                         this);
    // Overrides the 34 by 36 size from barButton: a square of 34 with a radius of 17 makes a full
    // circle.
    m_record->setFixedSize(34, 34);
    m_record->setStyleSheet(QStringLiteral("QToolButton { border-radius: 17px; background: rgba(128,128,128,0.12); }"));
    // The order in this list is the order on screen.
    for (QToolButton *button : {m_new, m_history, m_library, m_record})
        row->addWidget(button);

    connect(m_new, &QToolButton::clicked, this, &AskNavigationBar::newConversationRequested);
    connect(m_history, &QToolButton::clicked, this, &AskNavigationBar::historyRequested);
    connect(m_library, &QToolButton::clicked, this, &AskNavigationBar::libraryRequested);
    connect(m_record, &QToolButton::clicked, this, &AskNavigationBar::recordRequested);

    // The shortcut lives with the bar, so it works exactly while the bar is on screen.
    m_newAction = new QAction(localizedEnglishText("New conversation"), this);
    m_newAction->setShortcut(QKeySequence::New);
    // Works wherever the focus is within the bar's window, not just in the bar.
    m_newAction->setShortcutContext(Qt::WindowShortcut);
    // Being the action's parent is not enough: the shortcut fires only once the action is added to
    // a widget.
    addAction(m_newAction);
    connect(m_newAction, &QAction::triggered, this, &AskNavigationBar::newConversationRequested);
}

} // namespace quendel
