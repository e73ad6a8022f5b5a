#include "api/apierror.h"
#include "api/servermessage.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

struct ServerMessageCase {
    const char *name;
    QByteArray body;
    std::optional<QString> expected;
};

class ServerMessageTest : public ::testing::TestWithParam<ServerMessageCase> {};

TEST_P(ServerMessageTest, ReadsTheMessageOfAFailureBody)
{
    EXPECT_EQ(serverMessage(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ServerMessageTest,
    ::testing::Values(
        ServerMessageCase{"CodeBeatsMessage",
                          R"({"description":"workspace_membership_exists","message":"Conflict"})",
                          QStringLiteral("This person is already a member of the workspace.")},
        ServerMessageCase{"PaddedCodeIsNotACode", R"({"description":" meeting_unavailable "})",
                          QStringLiteral("meeting_unavailable")},
        ServerMessageCase{"BlankMessageFallsToError", R"({"message":"  \n","error":"  Quota exceeded "})",
                          QStringLiteral("Quota exceeded")},
        ServerMessageCase{"MessageBeatsErrorAndDetail", R"({"detail":"d","error":"e","message":"m"})",
                          QStringLiteral("m")},
        ServerMessageCase{"NonTextMessageIsPassedOver", R"({"message":42,"detail":"Too late"})",
                          QStringLiteral("Too late")},
        ServerMessageCase{"ErrorsAreJoined", R"({"errors":[" first ","  ","third"]})",
                          QStringLiteral("first\nthird")},
        ServerMessageCase{"ErrorsOfObjectsGiveTheWholeBody", R"({"errors":[{"field":"x"}]} )",
                          QStringLiteral(R"({"errors":[{"field":"x"}]})")},
        ServerMessageCase{"ArrayBodyIsText", R"( ["a","b"] )", QStringLiteral(R"(["a","b"])")},
        ServerMessageCase{"HtmlIsTrimmed", "\n<html><body>Bad gateway</body></html>\n",
                          QStringLiteral("<html><body>Bad gateway</body></html>")},
        ServerMessageCase{"EmptyBody", "", std::nullopt},
        ServerMessageCase{"BlankBody", " \n\t ", std::nullopt},
        ServerMessageCase{"NotUtf8", QByteArray("\xff\xfe\x41", 3), std::nullopt},
        ServerMessageCase{"EmptyObjectIsItsText", "{}", QStringLiteral("{}")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(APIErrorTest, TextIsTheTrimmedMessageOrTheStatusText)
{
    EXPECT_EQ(APIError::serverError(409, QStringLiteral("  Already there \n")).text(), QStringLiteral("Already there"));
    EXPECT_EQ(APIError::serverError(404, serverMessage({})).text(),
              QStringLiteral("Server returned status 404 while API call."));
    EXPECT_EQ(APIError::serverError(500, QStringLiteral(" \n ")).text(),
              QStringLiteral("Server returned status 500 while API call."));
    EXPECT_EQ(APIError::serverError(-25300).text(), QStringLiteral("Server returned status -25300 while API call."));
    EXPECT_EQ(APIError::invalidResponse().text(), QStringLiteral("Invalid server response."));
    EXPECT_EQ(APIError::invalidResponse().localizationKey(), QStringLiteral("api.error.invalid_response"));
    EXPECT_EQ(APIError::serverError(500).localizationKey(), QStringLiteral("api.error.server_status"));
    EXPECT_FALSE(APIError::serverError(500).isCancellation());
}

TEST(APIErrorTest, StaleStateRejectionIsExactly400_403_404_409)
{
    for (int status : {400, 403, 404, 409})
        EXPECT_TRUE(isStaleStateRejection(APIError::serverError(status))) << status;
    for (int status : {401, 402, 410, 500, 200})
        EXPECT_FALSE(isStaleStateRejection(APIError::serverError(status))) << status;
    EXPECT_FALSE(isStaleStateRejection(APIError::invalidResponse()));
    EXPECT_FALSE(isStaleStateRejection(DecodingError(QStringLiteral("x"))));
    EXPECT_TRUE(isStaleStateRejection(std::make_exception_ptr(APIError::serverError(409))));
    EXPECT_FALSE(isStaleStateRejection(std::make_exception_ptr(std::runtime_error("x"))));
}

} // namespace
