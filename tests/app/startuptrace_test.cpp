/*
 * Runs the application as a separate process, already signed in, and judges its startup trace by
 * what it writes to standard error. A helper object prepares the token, environment and folders
 * and starts the program when it is made, and ends the program when it goes. In between, the error
 * output gathers in one buffer, from which the text and the parsed milestones are read. The buffer
 * grows while the test's event loop runs, so the tests wait for a sign of progress before they
 * look. One test turns the trace on and checks order and secrecy, the other turns it off and
 * expects no milestones.
 */
#include "session/authmanager.h"
#include "session/secretservicestore.h"
#include "standin/demoroutes.h"
#include "standin/standinoauth.h"
#include "standin/standinserver.h"
#include "appjourney.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

/// The application program, signed in by a refresh token left in the Secret Service as by an
/// earlier sign-in, run against the demo stand-in with a home of its own.
class LaunchedApplication {
public:
    // The server must already be listening. The token is saved and awaited before the program
    // starts, because the program looks for it while restoring its session.
    LaunchedApplication(standin::StandinServer &server, const QString &home, bool traced)
        : m_secrets(QStringLiteral("io.tarnelo.Quendel.auth"))
    {
        test::pointApplicationAt(server);
        test::await(m_secrets.save(server.oauth().mintRefreshToken(), AuthManager::refreshTokenAccount()));
        // This is a copy of the test's own environment at this moment, so settings meant for the
        // program have to be made before it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Off is written as "0" and not left out, which also overrides a value inherited from the
        // shell.
        environment.insert(QStringLiteral("QUENDEL_STARTUP_TRACE"), traced ? QStringLiteral("1") : QStringLiteral("0"));
        // For a home of /tmp/h the first folder is /tmp/h/xdg_config_home. The owner-only
        // permissions are what the XDG specification demands of the runtime folder; the others
        // simply get the same.
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home + QLatin1Char('/') + QString::fromLatin1(variable).toLower();
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment.insert(QString::fromLatin1(variable), path);
        }
        m_process.setProcessEnvironment(environment);
        // Connected before the start so that no early output is missed. Output arrives in pieces
        // that may end in the middle of a line, so pieces are appended here and split into lines
        // later.
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_errors += m_process.readAllStandardError(); });
        m_process.start(QStringLiteral(QUENDEL_APP_PROGRAM), {});
    }

    // Asks the program to end, and kills it if that takes longer than 10 seconds. The token is
    // removed after the program is gone, so it can't vanish under a running session.
    ~LaunchedApplication()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        m_secrets.remove(AuthManager::refreshTokenAccount());
        m_secrets.waitForIdle();
    }

    QString errors() const { return QString::fromUtf8(m_errors); }
    /// The trace's milestones in order, each with its milliseconds.
    QList<std::pair<double, QString>> milestones() const
    {
        QList<std::pair<double, QString>> found;
        for (const QByteArray &line : m_errors.split('\n')) {
            if (!line.startsWith("startup:"))
                continue;
            // A line such as "startup: 120 ms services built" gives 120 and "services built": the
            // word after the number is skipped and the rest joined again. A line without a number
            // reads as 0, since value() gives an empty word when there is none.
            const QList<QByteArray> words = line.simplified().split(' ');
            found.append({words.value(1).toDouble(), QString::fromUtf8(words.mid(3).join(' '))});
        }
        return found;
    }

private:
    SecretServiceStore m_secrets;
    QProcess m_process;
    QByteArray m_errors;
};

TEST(StartupTrace, NamesTheMilestonesFromMainToTheFirstPaintedLibraryRowsInOrderAndNoSecret)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    // Declared before the application, so the folder is deleted after the process using it has
    // ended. The X's are replaced by random characters, which gives separate runs separate homes.
    QTemporaryDir home(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/startup-XXXXXX"));
    LaunchedApplication application(server, home.path(), true);
    const QString firstPaint = QStringLiteral("first paint of the signed-in window with its library rows");
    // The last expected milestone serves as the signal that the trace is complete. The long limit
    // allows for a slow start.
    ASSERT_TRUE(test::waitUntil([&] { return application.errors().contains(firstPaint); }, std::chrono::seconds(60)))
        << application.errors().toStdString();

    QStringList names;
    double previous = 0;
    for (const auto &[milliseconds, name] : application.milestones()) {
        // Equal times pass, as two milestones may fall on the same printed value.
        EXPECT_GE(milliseconds, previous) << name.toStdString();
        previous = milliseconds;
        names.append(name);
    }
    const QStringList expected = {QStringLiteral("application object made"), QStringLiteral("single instance claimed"),
                                  QStringLiteral("font and theme applied"), QStringLiteral("services built"),
                                  QStringLiteral("main window shown"), QStringLiteral("session restored"),
                                  QStringLiteral("signed-in view showing: its screens are built"), firstPaint};
    // Each search starts behind the last hit, so further milestones in between are allowed but a
    // swapped pair is not. A missing one gives -1 and fails, while max() keeps the position: after
    // hits at 0 and 1 and a miss, the search goes on from 2.
    qsizetype at = -1;
    for (const QString &milestone : expected) {
        const qsizetype found = names.indexOf(milestone, at + 1);
        EXPECT_GT(found, at) << milestone.toStdString() << " out of order in:\n" << names.join(u'\n').toStdString();
        at = std::max(at, found);
    }
    // Searches the whole error output, not just the trace lines, for the access and refresh tokens
    // the server has issued.
    for (const QStringList &secrets : {server.oauth().issuedAccessTokens(), server.oauth().issuedRefreshTokens()})
        for (const QString &secret : secrets)
            EXPECT_FALSE(application.errors().contains(secret));
}

TEST(StartupTrace, WritesNothingWithoutTheVariable)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    QTemporaryDir home(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/startup-XXXXXX"));
    LaunchedApplication application(server, home.path(), false);
    // With no trace to wait for, the request for the transcript list shows from the server's side
    // that the program has come as far as its library.
    const auto listed = [&] {
        for (const standin::RecordedRequest &request : server.requests())
            if (request.path() == QStringLiteral("/v1/transcript/list/"))
                return true;
        return false;
    };
    ASSERT_TRUE(test::waitUntil(listed, std::chrono::seconds(60)));
    // The list's rows are painted right after they arrive.
    test::processEventsFor(std::chrono::milliseconds(500));
    // Other output on standard error is allowed; only lines beginning with "startup:" would count
    // as milestones.
    EXPECT_TRUE(application.milestones().isEmpty()) << application.errors().toStdString();
}

} // namespace
