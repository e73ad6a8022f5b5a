/*
 * Checks the functions behind the audio stream on plain values, without a host. Two tables feed
 * response heads to the length function and to the content information function, which treat a
 * missing or negative length differently; a failing row reports its name. The last two tests
 * compare a log line and a rewritten address literally.
 */
#include "logcapture.h"
#include "transcripts/audio/audiostreamhelpers.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

// An expected length of -1 stands for not known: the length is then sought in the Content-Length
// header, so "+12" with -1 gives 12.
AudioResponseHead head(int status, QList<QNetworkReply::RawHeaderPair> headers, qint64 expected = -1)
{
    return {status, std::move(headers), expected};
}

TEST(AudioStreamHelpers, ContentLengthPrefersTheRangeTotalThenTheExpectedThenTheHeader)
{
    struct Case {
        const char *name;
        AudioResponseHead response;
        qint64 expected;
    };
    // The sources are tried in turn. In "0-1/12x" the total is no number and the expected length
    // is -1, so Content-Length gives 9; "bytes 500" has no total and there is no other source, so
    // the result is 0 rather than 500.
    const Case cases[] = {
        {"range total wins over the length", head(206, {{"Content-Range", "bytes 0-1/5000"}, {"Content-Length", "2"}}, 2), 5000},
        {"unstated total falls back to the expected length", head(206, {{"Content-Range", "bytes 0-1/*"}}, 2), 2},
        {"spaces around the total", head(206, {{"Content-Range", "bytes 0-1/ 77 "}}), 77},
        {"a negative total is returned as it stands", head(206, {{"Content-Range", "bytes 0-1/-5"}}), -5},
        {"text after the total", head(206, {{"Content-Range", "bytes 0-1/12x"}, {"Content-Length", "9"}}), 9},
        {"no slash", head(206, {{"Content-Range", "bytes 500"}}), 0},
        {"a plus sign counts", head(200, {{"Content-Length", "+12"}}), 12},
        {"nothing usable", head(200, {{"Content-Length", "abc"}}, -1), 0},
        {"no header at all", head(200, {}), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(contentLengthFromResponse(c.response), c.expected) << c.name;
}

TEST(AudioStreamHelpers, ContentInformationReadsTypeLengthAndRangeSupport)
{
    struct Case {
        const char *name;
        AudioResponseHead response;
        AudioContentInformation expected;
    };
    // A length that is not positive is left unset here: "0-1/-5" is -5 to
    // contentLengthFromResponse but no length in this result. Status 206 alone proves range
    // support, even against "none".
    const Case cases[] = {
        {"parameters dropped, known type", head(200, {{"Content-Type", "audio/ogg; codecs=opus"}, {"Content-Length", "10"}}),
         {QStringLiteral("audio/ogg"), 10, false}},
        {"an unknown type passes unchanged", head(200, {{"Content-Type", "application/x-quendel-unknown"}}),
         {QStringLiteral("application/x-quendel-unknown"), std::nullopt, false}},
        {"Bytes with a trailing space", head(200, {{"Accept-Ranges", "Bytes "}}), {std::nullopt, std::nullopt, true}},
        {"none with 206 still ranges", head(206, {{"Accept-Ranges", "none"}, {"Content-Range", "bytes 0-1/900"}}),
         {std::nullopt, 900, true}},
        {"200 without the header does not", head(200, {}), {std::nullopt, std::nullopt, false}},
        {"a negative total sets no length", head(206, {{"Content-Range", "bytes 0-1/-5"}}), {std::nullopt, std::nullopt, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillContentInformation(c.response), c.expected) << c.name;
}

TEST(AudioStreamHelpers, RequestLineNamesMethodAddressRangeAndWhetherATokenWentAlong)
{
    const QUrl source(QStringLiteral("https://audio.example/audio/f-1.ogg"));
    EXPECT_EQ(audioStreamRequestStartedLine("GET", source, QByteArray("bytes=0-1"), true),
              QStringLiteral("Transcript audio stream request started. method=GET url=https://audio.example/audio/f-1.ogg "
                             "range=bytes=0-1 authHeaderPresent=true"));
    // An empty method is logged as GET and a missing range as "none", so the line keeps its four
    // fields.
    EXPECT_EQ(audioStreamRequestStartedLine("", source, std::nullopt, false),
              QStringLiteral("Transcript audio stream request started. method=GET url=https://audio.example/audio/f-1.ogg "
                             "range=none authHeaderPresent=false"));
}

TEST(AudioStreamHelpers, StreamAddressOnlySwapsTheScheme)
{
    EXPECT_EQ(audioStreamURL(QUrl(QStringLiteral("https://h.example:8443/a/b.ogg?x=1#t"))),
              QUrl(QStringLiteral("quendel-audio://h.example:8443/a/b.ogg?x=1#t")));
    // QUrl cannot parse an IPv6 host without its closing bracket, and such an address comes back
    // as it was.
    const QUrl broken(QStringLiteral("http://[::1"));
    EXPECT_EQ(audioStreamURL(broken), broken);
}

} // namespace
