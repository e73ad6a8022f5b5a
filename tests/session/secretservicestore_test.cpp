/*
 * Exercises SecretServiceStore against the session's real Secret Service and, in a child process,
 * against a bus that has none. Tests write through the store, then read back through it or look
 * into the keyring directly with libsecret, so leftovers and duplicates show up as well. Calls on
 * one store take effect in the order they were made; remove() returns without a result, and
 * waitForIdle() or a later read shows when it is done. Failures arrive as SecretServiceError from
 * the awaited task.
 */
#include "session/secretserviceerror.h"
#include "session/secretservicestore.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#undef signals
#include <libsecret/secret.h>

using namespace quendel;
using namespace quendel::test;

namespace {

const QString account = QStringLiteral("refresh_token");

/// A service name of its own per test, so tests (and test processes sharing the Secret Service)
/// never see each other's items.
QString freshService()
{
    return QStringLiteral("io.tarnelo.Quendel.auth.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

/// Looks at the keyring directly, by the two attributes alone, to see what the store left there.
const SecretSchema *attributesOnly()
{
    // Static because callers receive a pointer to it. With SECRET_SCHEMA_DONT_MATCH_NAME the
    // search compares the attributes and ignores the schema name; the entry with the null name
    // ends the attribute list.
    static const SecretSchema schema = {
        "io.tarnelo.Quendel",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

QStringList secretsInKeyring(const QString &service, const QString &itemAccount)
{
    QStringList secrets;
    GError *error = nullptr;
    // SECRET_SEARCH_ALL returns every match instead of just one, which is how a duplicate item
    // would be noticed. The attribute pairs end with a nullptr, and the temporary UTF-8 arrays
    // live until the call has returned.
    GList *items = secret_password_search_sync(attributesOnly(), SecretSearchFlags(SECRET_SEARCH_ALL |
                                                                                   SECRET_SEARCH_LOAD_SECRETS),
                                               nullptr, &error, "service", service.toUtf8().constData(), "account",
                                               itemAccount.toUtf8().constData(), nullptr);
    // An EXPECT, because gtest's fatal ASSERT macros can be used only in functions that return
    // void.
    EXPECT_EQ(error, nullptr);
    g_clear_error(&error);
    for (GList *entry = items; entry; entry = entry->next) {
        SecretValue *value = secret_retrievable_retrieve_secret_sync(SECRET_RETRIEVABLE(entry->data), nullptr, nullptr);
        // An item whose secret cannot be loaded still adds an entry, so the length of the list
        // equals the number of items found.
        secrets.append(value ? QString::fromUtf8(secret_value_get_text(value)) : QStringLiteral("<no secret>"));
        if (value)
            secret_value_unref(value);
    }
    // Frees the list and drops the reference held on each item.
    g_list_free_full(items, g_object_unref);
    return secrets;
}

// Returns the error of a failed call, or nothing when it succeeded. Other exception types are not
// caught and fail the test.
std::optional<SecretServiceError> secretStoreFailure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const SecretServiceError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(SecretServiceStore, ReadsNothingForAnAccountNeverSaved)
{
    SecretServiceStore store(freshService());
    EXPECT_EQ(await(store.readString(account)), std::nullopt);
}

TEST(SecretServiceStore, SavingTwiceLeavesOneItemWithTheSecondValue)
{
    const QString service = freshService();
    SecretServiceStore store(service);
    await(store.save(QStringLiteral("first-token"), account));
    await(store.save(QStringLiteral("second-token ünïcode"), account));
    EXPECT_EQ(await(store.readString(account)), QStringLiteral("second-token ünïcode"));
    // The comparison with a one-element list proves that the second save replaced the item instead
    // of adding another. The accented text also shows that the secret is stored as UTF-8.
    EXPECT_EQ(secretsInKeyring(service, account),
              QStringList{QStringLiteral("second-token ünïcode")});
    store.remove(account);
    // remove() only queues the deletion, so the test waits until it has been carried out before it
    // ends.
    store.waitForIdle();
}

TEST(SecretServiceStore, ReadQueuedRightAfterADeleteSeesNoItem)
{
    const QString service = freshService();
    SecretServiceStore store(service);
    await(store.save(QStringLiteral("token"), account));
    store.remove(account);
    // The deletion was not awaited, so this passes only if the store runs the read after it.
    EXPECT_EQ(await(store.readString(account)), std::nullopt);
    EXPECT_TRUE(secretsInKeyring(service, account).isEmpty());
    // Deleting what is not there is quietly nothing.
    store.remove(account);
    EXPECT_EQ(await(store.readString(account)), std::nullopt);
}

TEST(SecretServiceStore, AccountsAndServicesAreSeparate)
{
    const QString service = freshService();
    SecretServiceStore store(service);
    SecretServiceStore other(freshService());
    await(store.save(QStringLiteral("a"), QStringLiteral("one")));
    await(store.save(QStringLiteral("b"), QStringLiteral("two")));
    EXPECT_EQ(await(store.readString(QStringLiteral("one"))), QStringLiteral("a"));
    EXPECT_EQ(await(store.readString(QStringLiteral("two"))), QStringLiteral("b"));
    // The account name "one" exists under the first service alone, so the service must be part of
    // the lookup.
    EXPECT_EQ(await(other.readString(QStringLiteral("one"))), std::nullopt);
}

TEST(SecretServiceStore, AnItemThatIsNotTextIsInvalidItemData)
{
    const QString service = freshService();
    SecretServiceStore store(service);
    // Saving first creates an item with the store's own attributes; only its secret is then
    // replaced, so the store will find it again.
    await(store.save(QStringLiteral("placeholder"), account));
    // Overwrite the secret with bytes that are not UTF-8, as another program might.
    GError *error = nullptr;
    // The length is given explicitly as 3. The byte 0xff cannot occur in UTF-8, so decoding the
    // secret as text has to fail.
    SecretValue *bytes = secret_value_new("\xff\xfe\x80", 3, "application/octet-stream");
    GList *items = secret_password_search_sync(attributesOnly(), SECRET_SEARCH_ALL, nullptr, &error, "service",
                                               service.toUtf8().constData(), "account", "refresh_token", nullptr);
    ASSERT_NE(items, nullptr);
    ASSERT_TRUE(secret_item_set_secret_sync(SECRET_ITEM(items->data), bytes, nullptr, &error));
    g_list_free_full(items, g_object_unref);
    secret_value_unref(bytes);

    const auto failure = secretStoreFailure([&] { await(store.readString(account)); });
    ASSERT_TRUE(failure);
    // Broken data is reported as an error and not as a missing item, which would read as nothing.
    EXPECT_EQ(failure->kind(), SecretServiceError::Kind::InvalidItemData);
    EXPECT_EQ(failure->text(), QStringLiteral("Keyring item data is invalid."));
}

TEST(SecretServiceError, StatusTextHasPlainDigits)
{
    const auto error = SecretServiceError::unexpectedStatus(-25300, SecretServiceError::Reason::Failed, {});
    // The number must appear without digit grouping, so not as -25,300.
    EXPECT_EQ(error.text(), QStringLiteral("Keyring error: -25300."));
    EXPECT_EQ(error.localizationKey(), QStringLiteral("secret_service.error.status"));
}

// Runs only as the child process of the test below, on a bus without a Secret Service.
TEST(SecretServiceStoreChild, DISABLED_EveryCallFailsPromptlyWithoutBlocking)
{
    SecretServiceStore store(QStringLiteral("io.tarnelo.Quendel.auth"));
    QElapsedTimer elapsed;
    elapsed.start();

    // The main thread keeps turning while the calls are out.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // Fires every millisecond, but only while the event loop runs, so ticks counts proof that the
    // thread was not blocked.
    ticker.start(1);
    auto read = store.readString(account);
    // The call has to return before its answer is known; a task that was ready here would mean the
    // failure was found synchronously.
    EXPECT_FALSE(read.isReady());
    const auto readFailure = secretStoreFailure([&] { await(std::move(read)); });
    ASSERT_TRUE(readFailure);
    EXPECT_EQ(readFailure->kind(), SecretServiceError::Kind::UnexpectedStatus);
    EXPECT_EQ(readFailure->reason(), SecretServiceError::Reason::Unavailable);

    const auto saveFailure = secretStoreFailure([&] { await(store.save(QStringLiteral("token"), account)); });
    ASSERT_TRUE(saveFailure);
    EXPECT_EQ(saveFailure->reason(), SecretServiceError::Reason::Unavailable);
    store.remove(account);
    // remove() has no way to report its failure, so a further read checks that the store still
    // answers after it, again with an error.
    EXPECT_TRUE(secretStoreFailure([&] { await(store.readString(account)); }));
    EXPECT_GT(ticks, 0);
    EXPECT_LT(elapsed.elapsed(), 5000);
}

TEST(SecretServiceStoreWithoutSecretService, EveryCallEndsWithASecretServiceError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A bus that knows of no services at all, so nothing can be started on demand either.
    const QString config = dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path=" +
               dir.filePath(QStringLiteral("bus")).toUtf8() +
               "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // Closing writes out the buffered text, which must be on disk before dbus-daemon reads the
    // file.
    file.close();
    QProcess bus;
    // With --nofork the daemon stays the direct child of this QProcess, so terminate() below
    // reaches it.
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    // The daemon prints its address as one line once it is listening; the line end is trimmed off
    // because the text becomes an environment value.
    const QString bareBus = QString::fromUtf8(bus.readLine()).trimmed();

    // Two different failures: a bus that runs but offers no Secret Service, and a socket path
    // where no bus exists.
    const QStringList addresses = {bareBus, QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus"))};
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.toStdString());
        // The bus address comes from the environment, and GLib shares one session bus connection
        // per process, so each address needs a fresh process.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        child.setProcessEnvironment(environment);
        // Merges the error output into the standard output, so a failure message below shows
        // everything the child printed.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same executable again. The filter selects the child test, and the second
        // flag is needed because its DISABLED_ prefix keeps it out of normal runs.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SecretServiceStoreChild.*"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForFinished(30000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        // An exit code of 0 is not enough, because gtest can also return it when the filter
        // matches no test. The summary line proves that the one test ran.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    }
    bus.terminate();
    bus.waitForFinished();
}
