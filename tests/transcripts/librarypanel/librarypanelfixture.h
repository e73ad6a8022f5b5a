#pragma once

#include "../library/libraryfixture.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"

#include <QTest>

namespace quendel::test {

inline const QUrl webOrigin(QStringLiteral("https://app.example.com"));

/// The library panel and its list view (the window's sidebar) over the stand-in's library.
class LibraryPanelFixture : public LibraryFixture {
protected:
    using Kind = LibraryPanelItemKind;

    void SetUp() override
    {
        // The base goes first, since the lines below use its directory and model.
        LibraryFixture::SetUp();
        panelSettings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("panel.ini")), QSettings::IniFormat);
        panel = std::make_unique<LibraryPanel>(*model, state, *panelSettings, webOrigin, clock);
    }
    void TearDown() override
    {
        // The view goes before the panel it was built on, and the panel before the settings, state
        // and model it was given.
        view.reset();
        panel.reset();
        presentation.close();
        LibraryFixture::TearDown();
    }

    /// Serves `rows` with `collections` (objects as the service sends them) and loads both.
    void serveAndLoad(const json &rows, const json &collections = json::array(), int pageSize = 20)
    {
        // The routes must be in place before the two loads, which ask the server.
        library = std::make_shared<standin::DemoLibrary>(rows, collections, pageSize, QByteArray("OggS-audio"));
        standin::installLibraryRoutes(server, library);
        await(model->loadCollections());
        await(model->loadTranscripts());
    }
    // Ids count down with both ends included, so rows(3, 1) gives 3, 2, 1, and a `from` below `to`
    // gives an empty array. Keys in `extra` override those of rowJson.
    static json rows(int from, int to, const json &extra = json::object())
    {
        json list = json::array();
        for (int id = from; id >= to; --id) {
            json row = rowJson(Row{id});
            row.update(extra);
            list.push_back(row);
        }
        return list;
    }
    // Replaces any earlier view, so a reference from a previous call dies here.
    LibraryPanelView &showView(int height = 600)
    {
        using namespace std::chrono_literals;
        view = std::make_unique<LibraryPanelView>(*panel);
        view->resize(320, height);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        processEventsFor(20ms);
        return *view;
    }

    LibraryPanelModel &items() const { return panel->model(); }
    /// The kinds of every item, in order.
    QList<Kind> kinds() const
    {
        QList<Kind> list;
        for (int row = 0; row < items().rowCount(); ++row)
            list.append(items().kind(row));
        return list;
    }
    /// The titles of the items of `kind`, in order.
    QStringList titles(Kind kind) const
    {
        QStringList list;
        for (int row = 0; row < items().rowCount(); ++row)
            if (items().kind(row) == kind)
                list.append(items().index(row).data().toString());
        return list;
    }
    QModelIndex firstOf(Kind kind) const { return items().index(items().rowOf(kind)); }
    // `at` is in viewport coordinates; without it the click lands in the middle of the item.
    void click(const QModelIndex &index, std::optional<QPoint> at = std::nullopt)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.value_or(view->visualRect(index).center()));
    }
    // Counts only the list requests that carry a cursor: a first load followed by two more pages
    // gives 2.
    int pageRequests() const
    {
        int pages = 0;
        for (const auto &request : server.requests("GET", "/v1/transcript/list/"))
            pages += request.queryValue(QStringLiteral("cursor_id")).isEmpty() ? 0 : 1;
        return pages;
    }

    // Must stay declared before `state`, whose initializer takes it.
    WorkspaceLibraryPresentation presentation{clock};
    WorkspaceShellState state{presentation};
    std::unique_ptr<QSettings> panelSettings;
    std::unique_ptr<LibraryPanel> panel;
    std::unique_ptr<LibraryPanelView> view;
};

} // namespace quendel::test
