/*
 * Hands the title to MenuRowButton with a semibold font of size 13.
 */
#include "transcripts/readerpane/headeractionmenurow.h"

#include "ui/design/theme.h"

namespace quendel {

HeaderActionMenuRow::HeaderActionMenuRow(const QString &title, QWidget *parent)
    : MenuRowButton(title, Theme::uiFont(13, QFont::DemiBold), parent)
{
}

} // namespace quendel
