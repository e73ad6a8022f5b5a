#pragma once

#include "logcapture.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "transcripts/audio/authenticatedtranscriptaudioresourceloader.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <memory>

namespace quendel::test {

/// A stand-in audio host that serves `audio` at "/audio/f-1.ogg" with byte ranges and answers only
/// "Authorization: Bearer T", and a loader for that address holding the token.
class AudioStreamFixture : public ::testing::Test {
protected:
    static constexpr const char *token = "T";

    void SetUp() override;
    void TearDown() override;

    QUrl audioURL(const QByteArray &path = "/audio/f-1.ogg") const;
    std::unique_ptr<AuthenticatedTranscriptAudioResourceLoader> makeLoader(const QUrl &source,
                                                                            const QByteArray &bearer = token);
    /// Runs `request` through `loader` to its end and returns the bytes it was handed.
    QByteArray run(AuthenticatedTranscriptAudioResourceLoader &loader, AudioLoadingRequest &request);
    /// The Range header of every GET of `path` so far ("" for none).
    QList<QByteArray> rangesSent(const QByteArray &path = "/audio/f-1.ogg") const;

    /// 8000 bytes that differ at every offset of interest.
    static QByteArray sampleAudio();

    standin::StandinServer server;
    QNetworkAccessManager network;
    QByteArray audio = sampleAudio();
    LogCapture log;
};

} // namespace quendel::test
