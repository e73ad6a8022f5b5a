#include "ui/design/workspacetoolbarsymbol.h"

#include "ui/design/palette.h"
#include "ui/design/symbols.h"

#include <QToolButton>

namespace quendel {

void WorkspaceToolbarSymbol::applyTo(QToolButton &button) const
{
    button.setText(title);
    button.setIcon(symbols::icon(systemName, palette::workspacePrimaryTextColor));
    button.setIconSize(QSize(symbolSize, symbolSize));
    button.setToolButtonStyle(Qt::ToolButtonIconOnly);
    button.setAutoRaise(true);
    button.setFixedSize(frameSize, frameSize);
    button.setAccessibleName(title);
}

} // namespace quendel
