#pragma once

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "api/fakeworkspacecontext.h"
#include "logcapture.h"
#include "recording/audiofixtures.h"
#include "standin/standinserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace quendel::test {

/// An API client against a fresh stand-in service, a folder for files, and the object store's
/// addresses served by the same stand-in under "/store/".
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(folder.isValid());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        client->setWorkspaceContext(&context);
    }

    /// A file with exactly `bytes` in the test folder.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    /// A mono 48 kHz WAVE file of `seconds` of tone.
    QString writeWave(const QString &name, double seconds) const
    {
        const QString path = folder.filePath(name);
        writeTone(path, TrackAudioFormat{48000.0, 1, TrackAudioFormat::Sample::Float32}, seconds, 440.0, 0.3);
        return path;
    }

    /// An address of the stand-in's object store.
    std::string storeURL(const QString &path) const
    {
        return (server.baseUrl().toString() + QStringLiteral("/store/") + path).toStdString();
    }

    /// Answers every PUT under "/store/" with 200 and the ETag made by `etag` from the last segment.
    void acceptPuts(std::function<QByteArray(const QString &name)> etag)
    {
        server.on("PUT", "/store/{name}", [etag](const standin::RecordedRequest &request) {
            standin::Reply reply = standin::Reply::text(200, {});
            const QByteArray value = etag(request.pathParams.value(QStringLiteral("name")));
            if (!value.isEmpty())
                reply.withHeader("ETag", value);
            return reply;
        });
    }

    standin::StandinServer server;
    FakeTokenProvider tokens;
    FakeWorkspaceContext context;
    std::unique_ptr<APIClient> client;
    QTemporaryDir folder;
    LogCapture log;
};

} // namespace quendel::test
