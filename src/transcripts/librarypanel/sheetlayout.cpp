/*
 * Supplies the building blocks of a sheet: the column, a heading, an error line and the final
 * sizing. `makeSheetStack` comes first, since it installs the layout that `fitSheetToContent`
 * measures. The heading and the error label are returned without a parent and get one when the
 * caller adds them to that column.
 */
#include "transcripts/librarypanel/sheetlayout.h"

#include "ui/design/sheetframe.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/textcolor.h"
#include "ui/design/plaintext.h"
#include "ui/design/themefollowing.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>

namespace quendel {

QVBoxLayout *makeSheetStack(QDialog &sheet, const QString &title, int spacing)
{
    sheet.setWindowTitle(title);
    SheetFrame::attach(sheet);
    // Has to be set before the sheet is shown; Qt does not apply a new modality to a visible
    // window.
    sheet.setWindowModality(Qt::WindowModal);
    auto *stack = new QVBoxLayout(&sheet);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(spacing);
    return stack;
}

QHBoxLayout *makeSheetHeading(const QString &symbol, const QString &title, QLabel *subtitle)
{
    auto *heading = new QHBoxLayout;
    heading->setSpacing(12);
    auto *icon = new QLabel;
    showThemedSymbol(icon, symbol, palette::workspaceSecondaryTextColor, 20);
    // Lowers the top-aligned symbol by 2 towards the title's first line.
    icon->setContentsMargins(0, 2, 0, 0);
    heading->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto *titleLabel = plainLabel(title);
    titleLabel->setFont(Theme::uiFont(20, QFont::DemiBold));
    subtitle->setTextFormat(Qt::PlainText); // a transcript's title, as often as not
    subtitle->setFont(Theme::uiFont(13));
    setTextColor(subtitle, palette::workspaceSecondaryTextColor);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitle);
    heading->addLayout(texts, 1);
    return heading;
}

QLabel *makeSheetErrorLabel(const QString &objectName)
{
    auto *label = plainLabel();
    label->setObjectName(objectName);
    label->setFont(Theme::uiFont(13));
    label->setWordWrap(true);
    setTextColor(label, QColor(0xFF, 0x3B, 0x30));
    // A hidden widget takes no room in a layout, so the sheet has no gap for the error until the
    // caller shows it and fits the sheet again.
    label->hide();
    return label;
}

void fitSheetToContent(QWidget &sheet, int width)
{
    sheet.setFixedWidth(width);
    QLayout *layout = sheet.layout();
    // Without a layout only the width is fixed and the height stays as it was.
    if (!layout)
        return;
    // Applies pending layout changes first, so a label just shown or hidden counts in the height.
    layout->activate();
    // Wrapped labels make the height depend on the width; the plain size hint serves only for
    // layouts without such a row.
    sheet.setFixedHeight(layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height());
}

} // namespace quendel
