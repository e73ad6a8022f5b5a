// Text from the service and from other people is shown as written wherever the window shows it:
// titles, speakers, collections, workspaces, names and the service's error messages holding markup
// stay literal characters, no image they name is read, and the window keeps turning its event loop.

#include "eventloopwatch.h"
#include "windowfixture.h"

#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "window/accountview.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

/// Notes whether anything opened the file at `path` while it lives.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const QString &path)
        : m_descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_descriptor >= 0)
            ::inotify_add_watch(m_descriptor, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileOpenWatch()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    bool isWatching() const { return m_descriptor >= 0; }
    bool wasOpened() const
    {
        char events[4096];
        return ::read(m_descriptor, events, sizeof events) > 0;
    }

private:
    int m_descriptor;
};

class OutsideTextTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        probe = directory.filePath(QStringLiteral("probe.png"));
        QFile file(probe);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        file.close();
        hostile = QStringLiteral(R"(<b>Marked</b> &amp; <img src="%1"> <a href="https://evil.example">call us</a>)")
                      .arg(probe);
    }

    /// Serves `hostile` as every name and title of the library, the workspaces and the account.
    void serveHostileNames()
    {
        const std::string text = hostile.toStdString();
        server.on("GET", "/v1/workspaces",
                  Reply::json(200, {{"workspaces", nlohmann::json::array({{{"uuid", "p-1"}, {"type", "personal"}, {"name", text}},
                                                                          {{"uuid", "team-1"}, {"type", "organization"}, {"name", text}}})}}));
        server.on("GET", "/v1/user", Reply::json(200, {{"email", "ada@example.invalid"}, {"uuid", "u-1"},
                                                       {"first_name", text}, {"firstName", text}}));
        library->update("t-1", [&](nlohmann::json &row) {
            row["headline"] = text;
            row["utterances"] = nlohmann::json::array({
                {{"speaker", text}, {"text", text}, {"start", 0}, {"end", 4000}},
                {{"speaker", "Speaker B"}, {"text", "Plain words."}, {"start", 4000}, {"end", 8000}},
            });
        });
        server.on("GET", "/v1/collections",
                  Reply::json(200, {{"code", 200},
                                    {"collections", nlohmann::json::array({{{"uuid", "c-1"}, {"name", text}, {"transcripts_count", 0}}})},
                                    {"count", 1},
                                    {"total_transcripts_count", 2}}));
    }

    QString probe;
    QString hostile;
};

const QString marker = QStringLiteral("<b>Marked</b>");

int labelsShowingTheMarker()
{
    int labels = 0;
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->isVisible() && label->text().contains(marker))
            ++labels;
    return labels;
}

// Every label showing the text shows it as plain text, and every tooltip holding it escapes it.
void expectShownAsWritten()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->text().contains(marker)) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText)
                << label->objectName().toStdString() << " in " << label->parentWidget()->metaObject()->className();
        }
        EXPECT_FALSE(widget->toolTip().contains(marker))
            << "unescaped tooltip on " << widget->metaObject()->className() << ": " << widget->toolTip().toStdString();
    }
}

struct Journey {
    const char *name;
    /// Changes what the stand-in serves (given the hostile text) before the window starts.
    std::function<void(standin::StandinServer &, const QString &)> serve;
    /// Takes the shown window to the view under test.
    std::function<void(AccountView &)> reach;
    /// Whether the view shows the text in a label (the library's rows are painted).
    bool inLabels;
};

void openTheHostileTranscript(AccountView &view)
{
    TranscriptListViewModel &list = view.controller()->transcriptsModel();
    const auto &rows = list.transcripts();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const TranscriptSummary &summary) { return summary.uuid == u"t-1"; });
    ASSERT_NE(row, rows.end());
    view.libraryPanel()->selectTranscript(*row);
}

TEST_F(OutsideTextTest, EveryViewShowsOutsideTextAsWrittenWithoutLoadingWhatItNames)
{
    const Journey journeys[] = {
        {"library, sidebar, workspace and account", [](standin::StandinServer &, const QString &) {}, [](AccountView &) {},
         false},
        {"reader header and rows", [](standin::StandinServer &, const QString &) {},
         [](AccountView &view) {
             openTheHostileTranscript(view);
             EXPECT_TRUE(waitUntil([&] { return view.controller()->hasLoadedDetail(); }));
         },
         true},
        {"details sheet", [](standin::StandinServer &, const QString &) {},
         [](AccountView &view) {
             TranscriptListViewModel &list = view.controller()->transcriptsModel();
             for (const TranscriptSummary &summary : list.transcripts())
                 if (summary.uuid == u"t-1")
                     view.libraryPanel()->showDetails(summary);
         },
         true},
        {"reader failure from the service's message",
         [](standin::StandinServer &server, const QString &text) {
             server.on("GET", "/v1/transcript/{id}", Reply::json(500, {{"message", text.toStdString()}}));
         },
         [](AccountView &view) { openTheHostileTranscript(view); }, true},
    };
    for (const Journey &journey : journeys) {
        SCOPED_TRACE(journey.name);
        serveHostileNames();
        journey.serve(server, hostile);
        FileOpenWatch watch(probe);
        ASSERT_TRUE(watch.isWatching());
        EventLoopWatch loop;
        double responsiveness = 0;
        {
            AccountView view(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
            view.resize(1200, 800);
            view.show();
            loop.restart();
            ASSERT_TRUE(waitUntil([&] { return !view.controller()->transcriptsModel().isLoading()
                                               && !view.controller()->transcriptsModel().transcripts().isEmpty(); }));
            ASSERT_NO_FATAL_FAILURE(journey.reach(view));
            if (journey.inLabels) {
                EXPECT_TRUE(waitUntil([] { return labelsShowingTheMarker() > 0; })) << "the text is on screen";
            }
            processEventsFor(std::chrono::milliseconds(300));
            // Painting lays every label out, which is when rich text would load its images.
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->isVisible())
                    window->grab();
            expectShownAsWritten();
            processEventsFor(std::chrono::milliseconds(20));
            responsiveness = std::max(responsiveness, loop.longestBusyMs());
        }
        processEventsFor(std::chrono::milliseconds(50));
        EXPECT_FALSE(watch.wasOpened()) << "an image named by outside text was read";
        // Reading a named device such as /dev/zero never ends. The window's own turns (the test's
        // grabs included) do the work of showing it; the clock allows for a machine shared with others.
        EXPECT_LT(responsiveness, 100 * sanitizerSlowdown()) << "the event loop worked too long without turning";
        EXPECT_LT(loop.longestGapMs(), 1000 * sanitizerSlowdown());
    }
}

} // namespace
