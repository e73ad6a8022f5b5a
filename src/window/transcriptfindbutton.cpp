#include "window/transcriptfindbutton.h"

#include "core/localizedtext.h"
#include "ui/design/palette.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "window/accountviewstate.h"
#include "window/transcriptfind.h"

namespace quendel {

TranscriptFindButton::TranscriptFindButton(AccountViewState &state, TranscriptFind &find, QWidget *parent)
    : QToolButton(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("TranscriptFindButton"));
    setAutoRaise(true);
    setFixedSize(side, side);
    setIconSize(QSize(symbolSize, symbolSize));
    const QString title = localizedText(QStringLiteral("transcript.find.placeholder"), QStringLiteral("Find in transcript"));
    setAccessibleName(title);
    setToolTip(title + QStringLiteral(" (") + QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText)
               + u')');
    connect(this, &QToolButton::clicked, this, [&find] { find.toggleFindBar(); });
    connect(&m_state, &AccountViewState::isFindPresentedChanged, this, &TranscriptFindButton::applyLook);
    connect(&Theme::shared(), &Theme::changed, this, &TranscriptFindButton::applyLook);
    applyLook();
}

QColor TranscriptFindButton::symbolColor() const
{
    return Theme::shared().color(m_state.isFindPresented() ? palette::workspaceAccentColor
                                                           : palette::workspaceSecondaryTextColor);
}

void TranscriptFindButton::applyLook()
{
    setIcon(symbols::icon(QStringLiteral("magnifyingglass"), symbolColor()));
}

} // namespace quendel
