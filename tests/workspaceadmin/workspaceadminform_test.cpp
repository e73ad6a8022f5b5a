#include "workspaceadmin/workspaceadminaction.h"

#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::workspaceadminform;

namespace {

WorkspaceAdminField textField(const char *id, bool required = false, std::optional<int> maxLength = {})
{
    WorkspaceAdminField field;
    field.id = QString::fromLatin1(id);
    field.title = field.id;
    field.required = required;
    field.maxLength = maxLength;
    return field;
}

WorkspaceAdminAction actionWith(QList<WorkspaceAdminField> fields, std::optional<QString> confirmation = {},
                                WorkspaceAdminBody body = {})
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Test");
    action.method = "POST";
    action.path = QStringLiteral("workspaces/w");
    action.fields = std::move(fields);
    action.confirmation = std::move(confirmation);
    action.body = std::move(body);
    return action;
}

QByteArray sent(const WorkspaceAdminAction &action, const WorkspaceAdminValues &values, const QString &confirmation = {})
{
    return WorkspaceAdminJSON::encode(requestBody(action, values, confirmation));
}

} // namespace

TEST(WorkspaceAdminFormTest, ValidityAndBodyOfTextFields)
{
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    struct Case {
        WorkspaceAdminField field;
        QString text;
        bool valid;
        const char *body; // empty: not checked
    };
    const Case cases[] = {
        {textField("name", true), QStringLiteral("   "), false, ""},
        {textField("name", false), QStringLiteral("   "), true, R"({"name":null})"},
        {textField("name", true, 5), QStringLiteral("  abcde  "), true, R"({"name":"abcde"})"},
        {textField("name", true, 5), QStringLiteral("abcdef"), false, ""},
        {textField("name", true, 1), family, true, ""},
        {textField("name", true, 1), family + family, false, ""},
        {textField("flag"), QStringLiteral(" __off__ "), true, R"({"flag":false})"},
        {textField("flag"), QStringLiteral("__on__"), true, R"({"flag":true})"},
        {textField("flag"), QStringLiteral("__inherit__"), true, R"({"flag":null})"},
        {textField("flag"), QStringLiteral("__ON__"), true, R"({"flag":"__ON__"})"},
        {textField("count"), QStringLiteral("42"), true, R"({"count":"42"})"},
    };
    for (const Case &c : cases) {
        const WorkspaceAdminAction action = actionWith({c.field});
        const WorkspaceAdminValues values{{c.field.id, c.text}};
        EXPECT_EQ(canSubmit(action, values, {}), c.valid) << c.text.toStdString();
        if (*c.body) {
            EXPECT_EQ(sent(action, values), QByteArray(c.body)) << c.text.toStdString();
        }
    }
    EXPECT_TRUE(exceedsMaxLength(textField("name", true, 5), QStringLiteral("abcdef")));
    EXPECT_EQ(maxLengthWarning(5), QStringLiteral("Use 5 characters or fewer."));
}

TEST(WorkspaceAdminFormTest, FieldsOverrideTheFixedBodyAndTheTypedConfirmationOverridesBoth)
{
    WorkspaceAdminBody fixed{{QStringLiteral("role"), WorkspaceAdminJSON::string(QStringLiteral("admin"))},
                             {QStringLiteral("keep"), WorkspaceAdminJSON::number(1)},
                             {QStringLiteral("confirmation"), WorkspaceAdminJSON::string(QStringLiteral("old"))}};
    const WorkspaceAdminAction withField = actionWith({textField("role")}, std::nullopt, fixed);
    EXPECT_EQ(sent(withField, {{QStringLiteral("role"), QStringLiteral("member")}}),
              QByteArray(R"({"confirmation":"old","keep":1,"role":"member"})"));

    WorkspaceAdminAction confirmed = actionWith({textField("confirmation")}, QStringLiteral("AbC-1"), fixed);
    EXPECT_EQ(sent(confirmed, {{QStringLiteral("confirmation"), QStringLiteral("field")}}, QStringLiteral("abc-1")),
              QByteArray(R"({"confirmation":"abc-1","keep":1,"role":"admin"})"));

    // Without fields: the fixed body plus "confirmation" alone.
    const WorkspaceAdminAction bare = actionWith({}, QStringLiteral("AbC-1"), {{QStringLiteral("a"), WorkspaceAdminJSON()}});
    EXPECT_EQ(sent(bare, {}, QStringLiteral("ABC-1")), QByteArray(R"({"a":null,"confirmation":"ABC-1"})"));
}

TEST(WorkspaceAdminFormTest, TheConfirmationIsComparedIgnoringCaseButNeverTrimmed)
{
    const WorkspaceAdminAction action = actionWith({}, QStringLiteral("AbC-1"));
    for (const char *typed : {"AbC-1", "abc-1", "ABC-1"})
        EXPECT_TRUE(canSubmit(action, {}, QString::fromLatin1(typed))) << typed;
    for (const char *typed : {"abc-1 ", " abc-1", "", "abc-2"})
        EXPECT_FALSE(canSubmit(action, {}, QString::fromLatin1(typed))) << typed;
}
