// The library's sections in the signed-in window over the stand-in's demo library of several pages:
// whatever the user did before, every section lists exactly the rows the service has for it, in the
// service's order, and the count beside the section matches; the details sheet names the collection
// the header's chip shows.

#include "window/accountview.h"

#include "api/endpoints/transcriptendpoints.h"
#include "standin/demolibrary.h"
#include "standin/demooperations.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "transcripts/librarypanel/transcriptdetailssheet.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptheadercontent.h"
#include "windowfixture.h"

#include <QLocale>
#include <algorithm>
#include <QRandomGenerator>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

using Kind = LibraryPanelItemKind;
using Role = LibraryPanelModel::Role;

/// One sidebar choice: a section, or a collection by uuid.
struct Section {
    std::optional<LibrarySection> section;
    QString collection;
    QString name() const
    {
        if (!section)
            return collection;
        return *section == LibrarySection::Favourites ? QStringLiteral("Favourites") : QStringLiteral("All");
    }
};

class LibrarySectionsTest : public AccountViewFixture {
protected:
    void SetUp() override
    {
        AccountViewFixture::SetUp();
        // Started two minutes ago, so its newest transcript is there from the start: 61 rows, pages of 20.
        library = standin::DemoLibrary::demo(QDateTime::currentDateTimeUtc().addSecs(-120));
        standin::installLibraryRoutes(server, library);
        standin::installOperationRoutes(server, std::make_shared<standin::DemoOperations>(library));
    }

    LibraryPanelView &panelView()
    {
        auto *found = view->findChild<LibraryPanelView *>();
        EXPECT_NE(found, nullptr);
        return *found;
    }
    LibraryPanelModel &panelModel() { return view->libraryPanel()->model(); }
    TranscriptListViewModel &list() { return view->controller()->transcriptsModel(); }

    const QList<Section> sections()
    {
        QList<Section> all{{LibrarySection::AllTranscripts, {}}, {LibrarySection::Favourites, {}}};
        for (const TranscriptCollection &collection : list().collections())
            all.append({std::nullopt, collection.uuid});
        return all;
    }

    /// The row of `section` in the sidebar.
    int sidebarRow(const Section &section)
    {
        LibraryPanelModel &model = panelModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            const auto kind = Kind(index.data(Role::KindRole).toInt());
            if (section.section && kind == Kind::SectionEntry && index.data(Role::SectionRole).toInt() == int(*section.section))
                return row;
            if (!section.section && kind == Kind::CollectionRow && model.collectionAt(row)->uuid == section.collection)
                return row;
        }
        return -1;
    }

    /// Clicks `section` in the sidebar as a user does.
    void click(const Section &section)
    {
        LibraryPanelView &panel = panelView();
        const QModelIndex index = panelModel().index(sidebarRow(section));
        ASSERT_TRUE(index.isValid()) << section.name().toStdString();
        panel.scrollTo(index);
        QTest::mouseClick(panel.viewport(), Qt::LeftButton, {}, panel.visualRect(index).center());
    }

    /// Waits for the list, scrolling to its end until no page is left, and returns its record ids.
    QStringList listedRows()
    {
        LibraryPanelView &panel = panelView();
        for (int attempt = 0; attempt < 40; ++attempt) {
            EXPECT_TRUE(waitUntil([&] { return !list().isLoading() && !list().isLoadingMore(); }));
            processEventsFor(30ms);
            if (!list().hasMore() && !list().isLoading() && !list().isLoadingMore())
                break;
            panel.scrollToBottom();
        }
        QStringList ids;
        for (int row = 0; row < panelModel().rowCount(); ++row)
            if (const TranscriptSummary *transcript = panelModel().transcriptAt(row))
                ids << transcript->recordId;
        return ids;
    }

    /// What the stand-in answers for `section`: its list for the collection, paged to the end
    /// (favourites: the starred rows of the whole list).
    QStringList standinRows(const Section &section)
    {
        QStringList ids;
        std::optional<QString> cursor;
        const std::optional<QString> collection =
            section.section ? std::nullopt : std::optional<QString>(section.collection);
        for (int page = 0; page < 20; ++page) {
            const TranscriptListResponse response =
                await(fetchTranscriptList(*client, collection, cursor, std::nullopt));
            for (const TranscriptSummary &row : response.transcripts)
                if (section.section != LibrarySection::Favourites || row.isStarred)
                    ids << row.recordId;
            if (!response.hasMore.value_or(false) || response.transcripts.isEmpty())
                break;
            cursor = response.transcripts.last().recordId;
        }
        return ids;
    }

    /// The count beside `section` in the sidebar; empty where none is shown (favourites).
    QString shownCount(const Section &section)
    {
        return panelModel().index(sidebarRow(section)).data(Role::TrailingRole).toString();
    }

    /// Every section lists the stand-in's rows for it, and its count matches them.
    void expectEverySectionMatchesTheService(const char *when)
    {
        for (const Section &section : sections()) {
            click(section);
            const QStringList listed = listedRows();
            const QStringList expected = standinRows(section);
            EXPECT_EQ(listed, expected) << when << ": " << section.name().toStdString();
            EXPECT_FALSE(expected.isEmpty()) << section.name().toStdString();
            if (section.section != LibrarySection::Favourites) {
                ASSERT_TRUE(waitUntil([&] { return !list().isCollectionsLoading(); }));
                EXPECT_EQ(shownCount(section), QLocale().toString(expected.size()))
                    << when << ": " << section.name().toStdString();
            }
        }
    }
};

TEST_F(LibrarySectionsTest, EverySectionListsTheServicesRowsAfterStartEditsAndManySwitches)
{
    view->resize(1200, 900);
    showLoaded();
    ASSERT_TRUE(waitUntil([&] { return !list().collections().isEmpty() && !list().isCollectionsLoading(); }));
    ASSERT_EQ(sections().size(), 5);
    expectEverySectionMatchesTheService("after start");

    // Star, file and archive from All Transcripts, the way the panel's menu does.
    click(sections()[0]);
    QStringList all = listedRows();
    ASSERT_GE(all.size(), 40);
    LibraryPanel &panel = *view->libraryPanel();
    const auto rowOf = [&](const QString &id) {
        for (const TranscriptSummary &row : list().transcripts())
            if (row.recordId == id)
                return row;
        ADD_FAILURE() << "no row " << id.toStdString();
        return TranscriptSummary();
    };
    const int requestsBefore = int(server.requests("POST", "/v1/transcript/{id}/action").size());
    for (const QString &id : {QStringLiteral("61"), QStringLiteral("50"), QStringLiteral("2")}) {
        const TranscriptSummary row = rowOf(id);
        ASSERT_FALSE(row.isStarred);
        panel.toggleStar(row);
    }
    const TranscriptCollection research = [&] {
        for (const TranscriptCollection &collection : list().collections())
            if (collection.uuid == QStringLiteral("demo-collection-research"))
                return collection;
        return TranscriptCollection();
    }();
    panel.assignCollection(rowOf(QStringLiteral("40")), research);
    panel.archive(rowOf(QStringLiteral("30")));
    // Every edit has come back: the archived row is gone, the filed one names its collection.
    const auto listedRow = [&](const QString &id) -> const TranscriptSummary * {
        for (const TranscriptSummary &row : list().transcripts())
            if (row.recordId == id)
                return &row;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] {
        const TranscriptSummary *filed = listedRow(QStringLiteral("40"));
        const bool refiled = filed && std::any_of(filed->collections.begin(), filed->collections.end(),
                                                  [&](const auto &c) { return c.uuid == research.uuid; });
        return server.requests("POST", "/v1/transcript/{id}/action").size() >= requestsBefore + 4
            && !listedRow(QStringLiteral("30")) && refiled && !list().isCollectionsLoading();
    }));
    processEventsFor(100ms);
    expectEverySectionMatchesTheService("after starring, filing and archiving");

    // Twenty quick switches, each clicked before the previous section has finished loading.
    QRandomGenerator random(43);
    const QList<Section> choices = sections();
    for (int turn = 0; turn < 20; ++turn) {
        click(choices[int(random.bounded(choices.size()))]);
        processEventsFor(std::chrono::milliseconds(random.bounded(60)));
        panelView().scrollToBottom();
    }
    expectEverySectionMatchesTheService("after twenty switches");
}

TEST_F(LibrarySectionsTest, TheDetailsSheetNamesTheCollectionOfTheHeadersChip)
{
    showLoaded();
    // A transcript filed only through the reply's list of collections.
    const Section research{std::nullopt, QStringLiteral("demo-collection-research")};
    ASSERT_TRUE(waitUntil([&] { return !list().collections().isEmpty(); }));
    click(research);
    ASSERT_FALSE(listedRows().isEmpty());
    const TranscriptSummary row = list().transcripts().first();
    list().selectTranscript(row, false);
    ASSERT_TRUE(waitUntil([&] { return list().selectedTranscriptDetail().has_value(); }));
    const auto &detail = list().selectedTranscriptDetail();
    const QString chip = collectionChipContent(detail->collections).title;
    EXPECT_EQ(chip, QStringLiteral("Research"));
    QString shown;
    for (const TranscriptDetailsRow &field : TranscriptDetailsSheet::rows(row, detail))
        if (field.label == QStringLiteral("Collection"))
            shown = field.value;
    EXPECT_EQ(shown, chip);
}

} // namespace
