#pragma once

#include "account/reportbugviewmodel.h"
#include "logcapture.h"
#include "session/support/sessionfixture.h"
#include "standin/gate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace quendel::test {

inline const nlohmann::json userJson{{"email", "ada@example.invalid"}, {"first_name", "Ada"}, {"last_name", "Byron"},
                              {"uuid", "u-ada"}};

/// The report folders now in the temporary folder.
inline QStringList reportFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("quendel-report-*")}, QDir::Dirs | QDir::Hidden);
}

/// A session on the stand-in service that takes bug reports: the profile, single and multipart
/// uploads to its object store under "/store/", and the completion.
class ReportTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A temporary folder of the test's own: other test programs running beside it make and
        // remove report folders in the shared one.
        ASSERT_TRUE(temporaryFolder.isValid());
        sharedTemporaryFolder = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder.path()));
        foldersBefore = reportFolders();
        server.on("GET", "/v1/user", standin::Reply::json(200, userJson));
        server.on("POST", "/v1/reports/{id}/complete", standin::Reply::json(200, nlohmann::json::object()));
        server.on("PUT", "/store/{name}", [](const standin::RecordedRequest &request) {
            return standin::Reply::text(200, {}).withHeader("ETag", "\"e-" + request.pathParams.value(QStringLiteral("name")).toUtf8() + "\"");
        });
    }

    void TearDown() override
    {
        model.reset();
        EXPECT_EQ(reportFolders(), foldersBefore) << "a report folder was left behind";
        if (sharedTemporaryFolder.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", sharedTemporaryFolder);
        SessionFixture::TearDown();
    }

    /// A model over a signed-in session (the service takes reports only from signed-in users).
    ReportBugViewModel &makeSignedInModel()
    {
        signInByRefresh();
        return makeModel();
    }

    ReportBugViewModel &makeModel()
    {
        model = std::make_unique<ReportBugViewModel>(manager(), server.serviceHosts());
        return *model;
    }

    std::string storeURL(const QString &name) const
    {
        return (server.baseUrl().toString() + QStringLiteral("/store/") + name).toStdString();
    }

    /// Answers "reports/init" with a single upload to the stand-in's store.
    void answerSingle()
    {
        server.on("POST", "/v1/reports/init", standin::Reply::json(200, {{"upload_type", "single"}, {"url", storeURL(QStringLiteral("report"))}}));
    }

    QString uploadedReport() const
    {
        return QString::fromUtf8(server.requests("PUT", "/store/{name}").value(0).body);
    }

    QStringList foldersBefore;
    QTemporaryDir temporaryFolder;
    QByteArray sharedTemporaryFolder;
    std::unique_ptr<ReportBugViewModel> model;
    LogCapture log;
};

} // namespace quendel::test
