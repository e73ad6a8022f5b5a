/*
 * Fixes a sheet's width, then its height to what its layout needs there, or the width alone
 * without a layout.
 */
#include "transcripts/librarypanel/sheetsize.h"

#include <QLayout>
#include <QWidget>

namespace quendel {

void fitSheetToContent(QWidget &sheet, int width)
{
    sheet.setFixedWidth(width);
    QLayout *layout = sheet.layout();
    if (!layout)
        return;
    layout->activate();
    sheet.setFixedHeight(layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height());
}

} // namespace quendel
