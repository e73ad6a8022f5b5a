// The popover rows of the reader and the account popover, checked together for one look, and
// the one workspace order of the switcher.

#include "account/accountpopoveractionrow.h"
#include "account/workspaceswitcherorder.h"
#include "transcripts/readerpane/headeractionmenurow.h"
#include "transcripts/readerpane/translationmenurow.h"
#include "ui/design/theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

// Sends the event straight to the row, so no window or real pointer is needed. Delivery is
// synchronous, and the colors can be checked on the next line.
void hover(QWidget &row, bool entering)
{
    if (entering) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&row, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
    }
}

// Takes the expected color from the shared theme rather than a fixed value, so the checks follow
// whichever color scheme is active.
QColor accent(qreal opacity)
{
    return Theme::shared().color(palette::workspaceAccentColor, opacity);
}

TEST(MenuRows, TheSelectedLanguageRowIsTintedAndCheckedAndHoveringTurnsItWhite)
{
    TranslationMenuRow selected(QStringLiteral("Português"), true);
    TranslationMenuRow plain(QStringLiteral("Português"), false);
    // The accent is used at three strengths: 0.16 behind a selected row at rest, 1.0 for its
    // checkmark and 0.9 behind a hovered row.
    EXPECT_EQ(selected.backgroundColor(), accent(0.16));
    EXPECT_EQ(selected.checkmarkColor(), accent(1.0));
    EXPECT_EQ(selected.labelColor(), Theme::shared().color(palette::workspacePrimaryTextColor));
    EXPECT_EQ(plain.backgroundColor().alpha(), 0);
    EXPECT_EQ(plain.checkmarkColor().alpha(), 0);
    // The checkmark's space is kept, so the names line up.
    EXPECT_EQ(plain.sizeHint(), selected.sizeHint());
    EXPECT_EQ(selected.accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_TRUE(plain.accessibleDescription().isEmpty());

    hover(selected, true);
    EXPECT_EQ(selected.backgroundColor(), accent(0.9));
    EXPECT_EQ(selected.labelColor(), QColor(Qt::white));
    EXPECT_EQ(selected.checkmarkColor(), QColor(Qt::white));
    // Leaving must bring back the tint of the selected row, not the transparent background of a
    // plain one.
    hover(selected, false);
    EXPECT_EQ(selected.backgroundColor(), accent(0.16));
}

TEST(MenuRows, AHeaderActionRowRunsItsActionAndHovers)
{
    HeaderActionMenuRow row(QStringLiteral("Get outline"));
    QSignalSpy clicked(&row, &QAbstractButton::clicked);
    row.click();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(row.backgroundColor().alpha(), 0);
    hover(row, true);
    EXPECT_EQ(row.backgroundColor(), accent(0.9));
    EXPECT_EQ(row.labelColor(), QColor(Qt::white));
}

TEST(MenuRows, LongTitlesStayOnOneLineWithAnEllipsis)
{
    // 200 wide letters cannot fit into the 160 pixels set below, so both kinds of row have to
    // elide.
    const QString title(200, QLatin1Char('W'));
    HeaderActionMenuRow header(title);
    TranslationMenuRow language(title, false);
    for (MenuRowButton *row : {static_cast<MenuRowButton *>(&header), static_cast<MenuRowButton *>(&language)}) {
        row->resize(160, row->sizeHint().height());
        const QImage image = row->grab().toImage();
        // The elided title ends before the padding at the row's end: nothing is painted there.
        const int x = image.width() * (row->width() - 3) / row->width();
        // Each pixel of the column is compared with its topmost one, so the check needs no
        // knowledge of the background color; a letter reaching this far would break the match.
        for (int y = 0; y < image.height(); ++y)
            ASSERT_EQ(image.pixel(x, y), image.pixel(x, 0)) << row->metaObject()->className() << " y=" << y;
    }
}

TEST(MenuRows, ADisabledAccountRowIsDimmedInertAndNeverHovered)
{
    bool ran = false;
    AccountPopoverActionRow row(QStringLiteral("Sign out"), QStringLiteral("power"), true);
    QObject::connect(&row, &QAbstractButton::clicked, [&] { ran = true; });
    EXPECT_EQ(row.labelColor(), QColor(0xFF, 0x3B, 0x30)) << "destructive rows are red at rest";
    hover(row, true);
    EXPECT_EQ(row.labelColor(), QColor(Qt::white));
    hover(row, false);

    // The row is disabled after it has been hovered and left, so a hover state seen below can only
    // come from the enter event sent next.
    row.setEnabled(false);
    hover(row, true);
    EXPECT_FALSE(row.isHovered());
    // The disabled color is the palette's placeholder color with its own alpha multiplied by 0.7,
    // so a color that is already translucent gets fainter still. It also replaces the destructive
    // red.
    QColor dimmed = row.palette().color(QPalette::PlaceholderText);
    dimmed.setAlphaF(dimmed.alphaF() * 0.7f);
    EXPECT_EQ(row.labelColor(), dimmed);
    // Qt ignores click() on a disabled button, so the connected action must not run.
    row.click();
    EXPECT_FALSE(ran);
}

// The uuid is read as Latin-1 and the name as UTF-8, so names may hold any script but uuids should
// stay plain ASCII.
QuendelWorkspace workspace(const char *uuid, WorkspaceKind kind, const char *name)
{
    QuendelWorkspace result;
    result.uuid = QLatin1String(uuid);
    result.type = kind;
    result.name = QString::fromUtf8(name);
    return result;
}

TEST(MenuRows, WorkspacesSortPersonalFirstThenByNameThenByUuid)
{
    // The input breaks each rule once: the personal workspace would come last by its name "Zed",
    // and "o-b" stands before "o-a". An empty name and one made of spaces both count as unnamed.
    QList<QuendelWorkspace> list{
        workspace("o-b", WorkspaceKind::Organization, ""),
        workspace("o-z", WorkspaceKind::Organization, "Alpha"),
        workspace("p-1", WorkspaceKind::Personal, "Zed"),
        workspace("o-a", WorkspaceKind::Organization, "  "),
    };
    sortWorkspacesInPlace(list);
    QStringList order;
    for (const QuendelWorkspace &entry : list)
        order.append(entry.uuid);
    // Unnamed organizations are both "Organization Workspace", ordered by uuid.
    EXPECT_EQ(order, (QStringList{QStringLiteral("p-1"), QStringLiteral("o-z"), QStringLiteral("o-a"),
                                  QStringLiteral("o-b")}));
}

} // namespace
