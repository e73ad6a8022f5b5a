/*
 * Runs matchRoutePattern over a table of patterns and still encoded paths, checking both the
 * verdict and the captured parameters.
 */
#include "standin/routepattern.h"

#include <gtest/gtest.h>

using quendel::standin::matchRoutePattern;
using namespace Qt::StringLiterals;

TEST(RoutePattern, MatchesRawPathsSegmentBySegment)
{
    struct Case {
        const char *pattern;
        const char *path;
        bool matches;
        QMap<QString, QString> params;
    };
    // Segments are split before they are decoded: "a%2Fb" is one segment and yields "a/b", while
    // "a/b" is two and fails. An empty last segment does not satisfy {id}.
    const Case cases[] = {
        {"/v1/user", "/v1/user", true, {}},
        {"/v1/user", "/v1/user/", false, {}},
        {"/v1/user", "/v1/User", false, {}},
        {"/v1/transcripts/{id}", "/v1/transcripts/42", true, {{u"id"_s, u"42"_s}}},
        {"/v1/transcripts/{id}", "/v1/transcripts/a%2Fb", true, {{u"id"_s, u"a/b"_s}}},
        {"/v1/transcripts/{id}", "/v1/transcripts/a/b", false, {}},
        {"/v1/transcripts/{id}", "/v1/transcripts/", false, {}},
        {"/v1/transcripts/{id}/action", "/v1/transcripts/%2E%2E/action", true, {{u"id"_s, u".."_s}}},
        {"/v1/a/{x}/{y}", "/v1/a/1/%C3%A9", true, {{u"x"_s, u"1"_s}, {u"y"_s, u"é"_s}}},
    };
    for (const Case &c : cases) {
        QMap<QString, QString> params;
        EXPECT_EQ(matchRoutePattern(c.pattern, c.path, &params), c.matches) << c.pattern << " " << c.path;
        // Parameters are compared only after an expected match, so their content after a failure
        // stays unspecified.
        if (c.matches) {
            EXPECT_EQ(params, c.params) << c.path;
        }
    }
}
