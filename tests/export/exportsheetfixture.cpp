#include "exportsheetfixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QCoro/QCoroTimer>

namespace quendel::test {

using standin::Reply;
using namespace std::chrono_literals;

QCoro::Task<std::optional<QString>> AnsweringChooser::choose(QWidget *, QString suggestedName)
{
    suggestedNames << suggestedName;
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;
    if (afterChoice)
        afterChoice();
    // A copy: returning the member would move it out.
    co_return std::optional<QString>(answer);
}

void ExportSheetTest::SetUp()
{
    ASSERT_TRUE(server.listen());
    client = std::make_unique<APIClient>(tokens, server.serviceHosts());
    client->setWorkspaceContext(&context);
    settings = std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    server.on("GET", "/v1/user", Reply::json(200, {{"email", "a.b@x.org"}}));
    standin::StandinServer *standin = &server;
    exports = std::make_shared<standin::DemoExports>(standin::fixtureExportContent(),
                                                     [standin] { return standin->baseUrl().toString().toUtf8(); });
    standin::installExportRoutes(server, exports, {});
}

void ExportSheetTest::TearDown()
{
    delete sheet.data();
    processEventsFor(20ms);
}

TranscriptExportSheet *ExportSheetTest::openSheet(const ExportSelection &selection)
{
    delete sheet.data();
    sheet = new TranscriptExportSheet(*client, selection, services());
    sheet->show();
    EXPECT_TRUE(waitUntil([&] { return sheet && sheet->isPrepared(); }));
    return sheet;
}

int ExportSheetTest::confirmSetupPage(const QUrl &page)
{
    QNetworkAccessManager browser;
    QNetworkRequest request(QUrl(page.toString() + QStringLiteral("/confirm")));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = browser.post(request, QByteArray());
    waitUntil([&] { return reply->isFinished(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

bool ExportSheetTest::driveUntil(const std::function<bool()> &condition, std::chrono::seconds timeout)
{
    return waitUntil(
        [&] {
            if (condition())
                return true;
            if (clock.pendingSleeps() > 0)
                clock.advance(2s);
            return condition();
        },
        timeout);
}

} // namespace quendel::test
