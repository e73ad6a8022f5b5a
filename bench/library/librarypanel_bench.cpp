// What 10,000 transcripts cost in the library panel: the panel's list (its model rebuilt and the
// first screen painted; then one page scrolled and painted) against a QListView over a
// QStringListModel doing the same, in turns in one run. The plain list is set up as Qt advises for
// a long list of rows of one height (uniform item sizes), with rows as tall as the panel's (a
// delegate whose size hint is the panel's row height) showing the same text as the panel's rows
// (title, date line and ownership line), so both lay out and paint as many rows per screen. Each
// view lays its rows out as it does in the application, on the event-loop turn after the reset.
// The library comes from the stand-in service. Prints both sides' clock and CPU times and the
// ratios; the panel aims to stay within twice the plain list to the first screen and within 1.5
// times per page scrolled.

#include "../inturns.h"
#include "../servicebench.h"
#include "api/apiclient.h"
#include "session/workspacestore.h"
#include "standin/demolibrary.h"
#include "standin/standinserver.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypaneldelegate.h"
#include "transcripts/librarypanel/transcriptrowtext.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "ui/design/theme.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"

#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QScrollBar>
#include <QSettings>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <nlohmann/json.hpp>

using namespace quendel;
using nlohmann::json;

namespace {

constexpr int transcriptCount = 10'000;

json library()
{
    static const char *topics[] = {"Weekly product sync", "Customer call", "Design review", "Budget review",
                                   "Roadmap planning", "Sprint retro", "Research interview", "Sales demo"};
    json rows = json::array();
    for (int id = transcriptCount; id >= 1; --id) {
        json row = {{"id", id},
                    {"uuid", "transcript-" + std::to_string(id)},
                    {"headline", std::string(topics[id % 8]) + " " + std::to_string(id)},
                    {"source", "desktop"},
                    {"created_at", 1'765'000'000 + id * 60},
                    {"starred", id % 3 == 0}};
        if (id % 4 == 0)
            row.update({{"workspaceType", "organization"}, {"creatorDisplayName", "Robin"}});
        rows.push_back(row);
    }
    return rows;
}

/// Rows of one height, drawn as Qt's item views draw text.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_height(height)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), m_height};
    }

private:
    int m_height;
};

/// Rebuilds the view's content, lets it lay its rows out and paints the first screen; returns how
/// many rows the view holds.
qint64 fillAndPaint(QAbstractItemView &view, const std::function<void()> &reset)
{
    view.verticalScrollBar()->setValue(0);
    reset();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    return view.model()->rowCount();
}

/// Scrolls one page down (back to the top at the end) and paints; returns how many rows the view holds.
qint64 scrollOnePage(QAbstractItemView &view)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
    view.viewport()->repaint();
    return view.model()->rowCount();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir folder;

    standin::StandinServer server;
    if (!server.listen())
        return 2;
    bench::serveOnePersonalWorkspace(server);
    standin::installLibraryRoutes(
        server, std::make_shared<standin::DemoLibrary>(library(), json::array(), transcriptCount, QByteArray("OggS")));
    bench::BenchTokens tokens;
    APIClient client(tokens, server.serviceHosts());
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    WorkspaceStore store(client, settings);
    client.setWorkspaceContext(&store);
    bench::waitFor(store.refresh(false));
    TranscriptListViewModel list(client, store);
    bench::waitFor(list.loadTranscripts());
    if (list.transcripts().size() != transcriptCount) {
        std::fprintf(stderr, "the library holds %lld transcripts\n", static_cast<long long>(list.transcripts().size()));
        return 2;
    }

    WorkspaceLibraryPresentation presentation;
    WorkspaceShellState state(presentation);
    state.setRecentExpanded(true);
    LibraryPanel panel(list, state, settings, QUrl(QStringLiteral("https://app.example.com")));
    LibraryPanelView panelView(panel);
    panelView.resize(320, 800);
    panelView.show();

    // The text each panel row shows: title, date line and, where there is one, the ownership line.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList texts;
    for (const TranscriptSummary &transcript : list.transcripts()) {
        QStringList lines{transcript.displayTitle()};
        if (const auto created = transcriptrowtext::createdDate(transcript))
            lines.append(transcriptrowtext::dateLabel(*created, now, panel.timeZone()));
        if (const auto ownership = transcriptrowtext::ownershipText(transcript.access))
            lines.append(*ownership);
        texts.append(lines.join(QLatin1Char('\n')));
    }
    // The panel's row height: the median of its transcript rows' heights.
    std::vector<int> heights;
    for (int row = 0; row < panel.model().rowCount(); ++row)
        if (panel.model().transcriptAt(row))
            heights.push_back(panelView.delegate().sizeHint({}, panel.model().index(row)).height());
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const int rowHeight = heights[heights.size() / 2];
    std::printf("rows %d px high on both sides\n", rowHeight);
    QStringListModel plainModel;
    QListView plainView;
    plainView.setUniformItemSizes(true);
    plainView.setItemDelegate(new FixedHeightDelegate(rowHeight, &plainView));
    plainView.setFont(Theme::uiFont(13));
    plainView.setModel(&plainModel);
    plainView.resize(320, 800);
    plainView.show();
    QCoreApplication::processEvents();

    const int rowsBeforeTranscripts = panel.model().rowOfTranscript(list.transcripts().first().recordId);
    const int fillResult = bench::compareInTurns(
        "10,000 transcripts: model reset, rows laid out, first screen painted",
        {{"library panel (model and delegate)",
          [&] { return fillAndPaint(panelView, [&] { panel.model().rebuild(); }) - rowsBeforeTranscripts; }},
         {"QListView, uniform item sizes, over QStringListModel",
          [&] { return fillAndPaint(plainView, [&] { plainModel.setStringList(texts); }); }, 2.0, 2.0}},
        15, bench::Cpu::compared);
    const int scrollResult = bench::compareInTurns(
        "10,000 transcripts: one page scrolled and painted",
        {{"library panel (model and delegate)", [&] { return scrollOnePage(panelView) - rowsBeforeTranscripts; }},
         {"QListView, uniform item sizes, over QStringListModel", [&] { return scrollOnePage(plainView); }, 1.5, 1.5}},
        15, bench::Cpu::compared);
    return fillResult | scrollResult;
}
