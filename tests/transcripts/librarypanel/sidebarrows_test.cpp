// The sidebar's items and collection rows as the window's sidebar list draws them: fills by state
// and hover, the count giving way to the ellipsis, which click calls what, and tooltips that show
// outside text as it is written.

#include "librarypanelfixture.h"
#include "transcripts/librarypanel/librarypaneldelegate.h"
#include "ui/uitestsupport.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QTextDocument>

namespace quendel {
namespace {

using namespace std::chrono_literals;
using namespace test;

/// Counts the events of one type that reach `watched`.
class EventCounter : public QObject {
public:
    // Counts into the caller's variable through a reference, so that variable has to outlive the
    // counter.
    EventCounter(QObject *watched, QEvent::Type type, int &count)
        : m_type(type)
        , m_count(count)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++m_count;
        // Lets the event through, so the watched widget still handles it as usual.
        return false;
    }

private:
    QEvent::Type m_type;
    int &m_count;
};

// Checks the list by the pixels it draws. The pointer is moved over a row or away from it, the
// viewport is rendered to an image, and the fill or the trailing accessory is read at places
// reckoned from the delegate's own content rectangle.
class SidebarRowsTest : public LibraryPanelFixture {
protected:
    void SetUp() override
    {
        LibraryPanelFixture::SetUp();
        Theme::shared().applyToApplication();
        appearance().setColorScheme(ColorScheme::Light);
        // With motion reduced, a hover fill is there in full at once, so its pixels can be read
        // without waiting for a fade.
        appearance().setReduceMotion(true);
    }
    void TearDown() override
    {
        // The theme is shared by the whole process, so both settings are put back for the tests
        // that follow.
        appearance().setColorScheme(ColorScheme::Light);
        appearance().setReduceMotion(false);
        LibraryPanelFixture::TearDown();
    }
    static AppearanceProvider &appearance() { return Theme::shared().appearance(); }

    QModelIndex at(int row) const { return items().index(row); }
    /// Where the item's content (its rounded background) is drawn.
    QRect content(int row) const { return LibraryPanelDelegate::contentRect(view->visualRect(at(row)), items().kind(row)); }
    // Takes viewport coordinates and runs the event loop briefly, so the view has reacted to the
    // move before anything is drawn.
    void pointAt(QPoint position)
    {
        QTest::mouseMove(view->viewport(), position);
        processEventsFor(10ms);
    }
    // 40 pixels in from the left, well away from the accessory at the right end.
    void hover(int row) { pointAt(QPoint(content(row).left() + 40, content(row).center().y())); }
    /// Below the last item, where no row is.
    void leave() { pointAt(QPoint(view->viewport()->width() / 2, view->viewport()->height() - 4)); }
    // Rendered afresh on each call. The fills are told apart by their alpha, so the image has to
    // keep its transparency.
    QImage drawn() { return render(*view->viewport()); }
    /// The background at the row's right padding, clear of the title and the accessory.
    QColor fill(int row) { return drawn().pixelColor(content(row).right() - 3, content(row).center().y()); }
    /// Whether two ink masks agree but for a few edge pixels (the count and the ellipsis differ
    /// in about 80).
    static bool sameInk(const QImage &a, const QImage &b)
    {
        // Both masks must have the same size, as two accessory() images of one row have.
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixelIndex(x, y) != b.pixelIndex(x, y) ? 1 : 0;
        return differing <= 8;
    }
    /// The ink of the trailing accessory (the count or the ellipsis): what stands out from the
    /// row's fill.
    QImage accessory(int row)
    {
        const QRect rect = content(row);
        // Over the sidebar's white, as the window shows it.
        QImage image(view->viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so the image is free to be
        // read on the next line.
        QPainter(&image).drawImage(0, 0, drawn());
        // Taken from the row itself, so a hover that tints the whole row does not count as a
        // change of ink.
        const QColor rowFill = image.pixelColor(rect.right() - 3, rect.center().y());
        // A strip 40 pixels wide that ends 12 pixels short of the right edge: with that edge at
        // 300 it covers 248 to 287. Four pixels are left off at the top and the bottom, so a row
        // 32 high gives 24.
        const QImage area = image.copy(rect.right() - 12 - 40, rect.top() + 4, 40, rect.height() - 8);
        // One bit per pixel, 1 for ink and 0 for the fill, which lets sameInk compare plain pixel
        // indexes.
        QImage ink(area.size(), QImage::Format_Mono);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                ink.setPixel(x, y, near(area.pixelColor(x, y), rowFill, 80) ? 0 : 1);
        return ink;
    }
    // Rows that are not collections yield null and are passed over; -1 means that no collection
    // has this uuid.
    int rowOfCollection(const QString &uuid) const
    {
        for (int row = 0; row < items().rowCount(); ++row)
            if (const TranscriptCollection *collection = items().collectionAt(row); collection && collection->uuid == uuid)
                return row;
        return -1;
    }
};

// The assistant entry has a tint of its own, which is stronger when selected or hovered. For the
// other entry, being selected wins over being hovered, and at rest nothing is drawn.
TEST_F(SidebarRowsTest, FillFollowsTheFirstRuleThatHolds)
{
    serveAndLoad(rows(3, 1));
    showView();
    const int ask = items().rowOf(Kind::AskEntry);
    const int all = items().rowOf(Kind::SectionEntry);
    const auto light = ColorScheme::Light;
    const QColor assistant = palette::workspaceAssistantColor.resolve(light);
    struct Case {
        const char *name;
        int row;
        SidebarSelection selection;
        bool hovered;
        QColor expected;
        qreal opacity;
    };
    // Selecting one of these two makes the assistant entry or the section entry unselected, so its
    // other states can be seen.
    const SidebarSelection allTranscripts{SidebarSelection::Kind::AllTranscripts, {}};
    const SidebarSelection favourites{SidebarSelection::Kind::Favourites, {}};
    const Case cases[] = {
        {"assistant at rest", ask, allTranscripts, false, assistant, 0.12},
        {"assistant selected", ask, SidebarSelection::ask(), false, assistant, 0.18},
        {"assistant hovered", ask, allTranscripts, true, assistant, 0.18},
        {"selected", all, allTranscripts, false, palette::selectedItemFillColor.resolve(light), 1.0},
        {"selected and hovered", all, allTranscripts, true, palette::selectedItemFillColor.resolve(light), 1.0},
        {"hovered", all, favourites, true, palette::workspacePrimaryTextColor.resolve(light), 0.045},
        {"at rest", all, favourites, false, Qt::transparent, 0.0},
    };
    for (const auto &c : cases) {
        state.setSidebarSelection(c.selection);
        // A new filter reloads the list; its reset forgets the hover until the pointer moves again.
        ASSERT_TRUE(waitUntil([&] { return !model->isLoading(); }));
        processEventsFor(20ms);
        // Ends the hover of the case before, so a case without hover starts clean and one with
        // hover gets a real move onto the row.
        leave();
        if (c.hovered)
            hover(c.row);
        const QColor drawnFill = fill(c.row);
        // The opacity shows up as the pixel's alpha: 0.12 × 255 = 30.6 gives 31, and 0.045 × 255 =
        // 11.475 gives 11.
        EXPECT_EQ(drawnFill.alpha(), qRound(c.opacity * 255)) << c.name;
        // A fully transparent pixel has no colour worth comparing.
        if (c.opacity > 0) {
            // A faint tint keeps only a few bits of its colour in an 8-bit image.
            EXPECT_TRUE(near(QColor(drawnFill.rgb()), c.expected, c.opacity < 0.1 ? 16 : 2))
                << c.name << " " << describe(drawnFill);
        }
    }
}

// drawn() paints whenever it is asked, so it cannot tell whether the list repainted by itself. The
// paint counter shows that.
TEST_F(SidebarRowsTest, AThemeChangeRepaintsInTheNewColours)
{
    serveAndLoad(rows(3, 1));
    state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::AllTranscripts, {}});
    showView();
    const int all = items().rowOf(Kind::SectionEntry);
    const int transcript = items().rowOf(Kind::TranscriptRow);
    const QImage lightRow = drawn().copy(content(transcript));
    EXPECT_EQ(fill(all).rgb(), palette::selectedItemFillColor.resolve(ColorScheme::Light).rgb());
    int paints = 0;
    EventCounter counter(view->viewport(), QEvent::Paint, paints);
    appearance().setColorScheme(ColorScheme::Dark);
    // Waited for before the next drawn(), because rendering a widget sends it a paint event too
    // and would be counted.
    ASSERT_TRUE(waitUntil([&] { return paints > 0; }, 5s)) << "the change alone repaints the list";
    EXPECT_EQ(fill(all).rgb(), palette::selectedItemFillColor.resolve(ColorScheme::Dark).rgb());
    // Compares the whole row, since the colour of the text is what has to differ here.
    EXPECT_NE(drawn().copy(content(transcript)), lightRow) << "transcript rows take the new text colours";
}

// Runs the same hover with and without animation. Both must end at the same alpha, and only the
// reduced one may be there at once.
TEST_F(SidebarRowsTest, HoverFadesUnlessMotionIsReduced)
{
    serveAndLoad(rows(3, 1));
    state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Favourites, {}});
    ASSERT_TRUE(waitUntil([&] { return !model->isLoading(); }));
    showView();
    const int all = items().rowOf(Kind::SectionEntry);
    // 11.475, rounded to 11.
    const int finalAlpha = qRound(0.045 * 255);
    for (const bool reduce : {false, true}) {
        appearance().setReduceMotion(reduce);
        leave();
        // Waits for the last hover to fade out completely, so each round starts from an empty
        // fill.
        ASSERT_TRUE(waitUntil([&] { return fill(all).alpha() == 0; }, 5s));
        QElapsedTimer sinceHover;
        sinceHover.start();
        hover(all);
        const int alphaRightAfter = fill(all).alpha();
        // Measured after the pixel has been read, so a stall in the pointer move or in the
        // rendering also makes the look count as late.
        const bool promptly = sinceHover.elapsed() < 75;
        if (reduce) {
            // No waiting here: with motion reduced, the first picture after the hover already has
            // the full fill.
            EXPECT_EQ(alphaRightAfter, finalAlpha);
        } else {
            // A loaded machine may stall past the whole fade; only a prompt look can catch it mid-way.
            if (promptly) {
                EXPECT_LT(alphaRightAfter, finalAlpha);
            }
            EXPECT_TRUE(waitUntil([&] { return fill(all).alpha() == finalAlpha; }, 5s));
        }
    }
}

// Starts with the assistant selected, so a click that selects the entry by mistake shows up as a
// changed selection.
TEST_F(SidebarRowsTest, TheTrailingCountIsOutsideTheClickableArea)
{
    serveAndLoad(rows(3, 1));
    state.setSidebarSelection(SidebarSelection::ask());
    showView();
    const int all = items().rowOf(Kind::SectionEntry);
    // Three rows were served, so the entry counts 3.
    ASSERT_EQ(at(all).data(LibraryPanelModel::TrailingRole).toString(), QStringLiteral("3"));
    // 14 pixels in from the right edge, which is within the strip where the count is drawn.
    click(at(all), QPoint(content(all).right() - 14, content(all).center().y()));
    EXPECT_EQ(state.sidebarSelection(), SidebarSelection::ask()) << "the count does not select";
    // Empty space right of the title counts.
    click(at(all), QPoint(content(all).center().x(), content(all).center().y()));
    EXPECT_EQ(state.sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::AllTranscripts, {}}));
    EXPECT_GE(content(all).height(), 32);
}

// Follows one flag through everything it governs: the menu item, the ellipsis on hover and what a
// click on it does. A collection sent without the flag counts as editable.
TEST_F(SidebarRowsTest, EditabilityDecidesTheEllipsisAndTheMenuItem)
{
    // All three have the same count, so the differences between them come from canEdit alone.
    serveAndLoad(rows(1, 1), json::array({{{"uuid", "c-absent"}, {"name", "Absent"}, {"transcriptsCount", 12}},
                                          {{"uuid", "c-yes"}, {"name", "Editable"}, {"transcriptsCount", 12}, {"canEdit", true}},
                                          {{"uuid", "c-no"}, {"name", "Read-only"}, {"transcriptsCount", 12}, {"canEdit", false}}}));
    showView();
    QList<std::optional<TranscriptCollection>> editorRequests;
    QObject::connect(panel.get(), &LibraryPanel::collectionEditorRequested, panel.get(),
                     [&](std::optional<TranscriptCollection> collection) { editorRequests.append(collection); });
    struct Case {
        const char *name;
        QString uuid;
        bool editable;
    };
    const Case cases[] = {{"absent counts as editable", QStringLiteral("c-absent"), true},
                          {"editable", QStringLiteral("c-yes"), true},
                          {"not editable", QStringLiteral("c-no"), false}};
    for (const auto &c : cases) {
        // Back to the assistant for each case, since the last click of the case before selected
        // its collection.
        state.setSidebarSelection(SidebarSelection::ask());
        editorRequests.clear();
        const int row = rowOfCollection(c.uuid);
        ASSERT_GE(row, 0) << c.name;
        std::unique_ptr<QMenu> menu(view->makeContextMenu(row, nullptr));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions().value(0)->text(), QStringLiteral("Collection settings"));
        EXPECT_EQ(menu->actions().value(0)->isEnabled(), c.editable) << c.name;

        leave();
        // The row's own count serves as the measure for both the hover and the return to rest.
        const QImage atRest = accessory(row);
        hover(row);
        // The ink must change just when the collection is editable; a read-only one keeps showing
        // its count under the pointer.
        EXPECT_EQ(sameInk(accessory(row), atRest), !c.editable) << c.name << ": the count gives way to the ellipsis";
        // 12 + 12 = 24 pixels in from the right edge, inside the strip that accessory() reads.
        const QPoint ellipsis(content(row).right() - 12 - 12, content(row).center().y());
        click(at(row), ellipsis);
        // For a read-only collection the same click lands on the count and must ask for nothing.
        EXPECT_EQ(editorRequests.size(), c.editable ? 1 : 0) << c.name;
        if (c.editable) {
            EXPECT_EQ(editorRequests.value(0)->uuid, c.uuid) << c.name;
        }
        EXPECT_EQ(state.sidebarSelection(), SidebarSelection::ask()) << c.name << ": the accessory never selects";

        leave();
        EXPECT_TRUE(sameInk(accessory(row), atRest)) << c.name << ": the count is back";

        // On the left part of the row a click selects the collection, and the number of editor
        // requests must stay as it was.
        click(at(row), QPoint(content(row).left() + 60, content(row).center().y()));
        EXPECT_EQ(state.sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::Collection, c.uuid})) << c.name;
        EXPECT_EQ(editorRequests.size(), c.editable ? 1 : 0) << c.name;
    }
}

// Reads the selection through Qt's accessibility table, the way a screen reader gets it, and not
// from the view or the shell state.
TEST_F(SidebarRowsTest, AssistiveTechnologyHearsTheSelectedItem)
{
    serveAndLoad(rows(2, 1), json::array({{{"uuid", "c-1"}, {"name", "Projects"}}}));
    showView();
    const auto selectedRows = [&] {
        // Asked afresh each time, as a screen reader that was told of the list's resets would.
        if (QAccessibleInterface *cached = QAccessible::queryAccessibleInterface(view.get()))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view.get());
        QList<int> found;
        // Without a table to ask, the list stays empty and the comparisons fail, so the test does
        // not pass for want of an interface.
        if (!list || !list->tableInterface())
            return found;
        for (int row = 0; row < items().rowCount(); ++row)
            if (QAccessibleInterface *cell = list->tableInterface()->cellAt(row, 0); cell && cell->state().selected)
                found.append(row);
        return found;
    };
    // Nothing has been clicked yet: the assistant is what a new shell state has selected.
    EXPECT_EQ(selectedRows(), QList<int>{items().rowOf(Kind::AskEntry)});
    const int transcript = items().rowOf(Kind::TranscriptRow);
    click(at(transcript));
    EXPECT_EQ(selectedRows(), QList<int>{transcript});
    click(at(rowOfCollection(QStringLiteral("c-1"))));
    // The row is looked up again after the click, because a new filter reloads the list and rows
    // may move.
    EXPECT_EQ(selectedRows(), QList<int>{rowOfCollection(QStringLiteral("c-1"))});
}

/// What a tooltip shows once Qt has read it.
QString shownTooltip(const QString &tooltip)
{
    // Qt makes the same guess to decide whether a tooltip is shown as plain text or read as HTML.
    if (!Qt::mightBeRichText(tooltip))
        return tooltip;
    QTextDocument document;
    document.setHtml(tooltip);
    // Escaped text comes back as it was written, so "&lt;b&gt;" gives "<b>", while a raw tag would
    // be taken as formatting and vanish from the result.
    return document.toPlainText();
}

// Names from outside may look like HTML. The titles must carry them unchanged, and the tooltips
// must show them as text even where Qt reads the tooltip as HTML.
TEST_F(SidebarRowsTest, CountsTooltipsAndTitlesShowOutsideTextAsWritten)
{
    const QString image = QStringLiteral("<img src=\"/dev/zero\">");
    const QString bold = QStringLiteral("<b>R&D</b> & co");
    serveAndLoad(
        json::array({rowJson(Row{2, false, {}, image + QStringLiteral(" sync")}), rowJson(Row{1, false, {}, bold})}),
        json::array({{{"uuid", "c-1"}, {"name", image.toStdString()}, {"transcriptsCount", 1234}, {"creatorName", "<b>Ada</b>"}},
                     {{"uuid", "c-2"}, {"name", bold.toStdString()}},
                     {{"uuid", "c-3"}, {"name", "   "}, {"transcriptsCount", 1000000}, {"creatorName", ""}}}));
    struct Case {
        const char *uuid;
        QString title;
        QString count;
        QString tooltip;
    };
    const Case cases[] = {
        {"c-1", image, QStringLiteral("1,234"), image + QStringLiteral(" · <b>Ada</b>")},
        {"c-2", bold, QStringLiteral("0"), bold},
        {"c-3", QStringLiteral("Untitled collection"), QStringLiteral("1,000,000"), QStringLiteral("Untitled collection · ")},
    };
    for (const auto &c : cases) {
        const QModelIndex index = at(rowOfCollection(QString::fromLatin1(c.uuid)));
        EXPECT_EQ(index.data().toString(), c.title) << c.uuid;
        EXPECT_EQ(index.data(LibraryPanelModel::TrailingRole).toString(), c.count) << c.uuid;
        EXPECT_EQ(shownTooltip(index.data(Qt::ToolTipRole).toString()), c.tooltip) << c.uuid;
    }
    for (const QString &title : {image + QStringLiteral(" sync"), bold}) {
        // The bold title was served with id 1 and the image title with id 2; summary() turns the
        // id into the record id to look for.
        const int row = items().rowOfTranscript(summary(Row{title == bold ? 1 : 2}).recordId);
        ASSERT_GE(row, 0);
        const QString tooltip = at(row).data(Qt::ToolTipRole).toString();
        // The title must fill the tooltip's first line unchanged; what follows the line break is
        // left open.
        EXPECT_TRUE(shownTooltip(tooltip).startsWith(title + QLatin1Char('\n'))) << shownTooltip(tooltip).toStdString();
    }
}

} // namespace
} // namespace quendel
