#pragma once

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "api/fakeworkspacecontext.h"
#include "core/clock.h"
#include "export/addressopener.h"
#include "export/exportsavechooser.h"
#include "export/transcriptexportsheet.h"
#include "standin/demoexports.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "ui/design/workspaceactionbutton.h"

#include <QLabel>

#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace quendel::test {

/// Records the addresses the sheet hands to the browser.
class RecordingOpener : public AddressOpener {
public:
    bool open(const QUrl &address) override
    {
        opened << address;
        return true;
    }
    QList<QUrl> opened;
};

/// Answers the save question with `answer` on a later event-loop turn, as a dialog would; runs
/// `afterChoice` just before it answers.
class AnsweringChooser : public ExportSaveChooser {
public:
    QCoro::Task<std::optional<QString>> choose(QWidget *parent, QString suggestedName) override;

    std::optional<QString> answer;
    std::function<void()> afterChoice;
    QStringList suggestedNames;
};

/// An export sheet's services against the stand-in's export routes (jobs that complete after two
/// polls), an account {"email":"a.b@x.org"} in the personal workspace, settings in a temporary
/// folder and a manual clock.
class ExportSheetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ExportSheetServices services() { return {settings.get(), &clock, &opener, saveChooser, QStringLiteral("macos")}; }
    /// A shown sheet for `selection`, its start-up work ended.
    TranscriptExportSheet *openSheet(const ExportSelection &selection);
    /// Runs the event loop, moving the clock past each 2-second pause, until `condition` holds.
    bool driveUntil(const std::function<bool()> &condition, std::chrono::seconds timeout = std::chrono::seconds(20));
    /// The requests whose method and raw path match.
    int count(const QByteArray &method, const QByteArray &pattern) const
    {
        return int(server.requests(method, pattern).size());
    }
    /// Confirms the export on the stand-in's setup page `page` as the browser does; the answer's status.
    int confirmSetupPage(const QUrl &page);

    const ExportSelection summary{QStringLiteral("T"), QStringLiteral("Weekly sync"), QStringLiteral("summary"),
                                  QStringLiteral("default"), TranscriptExportDestination::Markdown};
    const QString pendingKey = QStringLiteral("quendel.export.a.b@x.org.personal.T.summary.default");
    const QString resumeKey = QStringLiteral("quendel.export.resume.a.b@x.org.personal");

    standin::StandinServer server;
    FakeTokenProvider tokens;
    FakeWorkspaceContext context;
    std::unique_ptr<APIClient> client;
    QTemporaryDir folder;
    std::unique_ptr<QSettings> settings;
    ManualClock clock;
    RecordingOpener opener;
    AnsweringChooser chooser;
    /// What the sheets opened next ask where to save: `chooser` unless a test gives the file dialog.
    ExportSaveChooser *saveChooser = &chooser;
    std::shared_ptr<standin::DemoExports> exports;
    QPointer<TranscriptExportSheet> sheet;
};

} // namespace quendel::test
