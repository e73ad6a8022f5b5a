#include "workspaceadmin/invitationlink.h"
#include "workspaceadmin/workspaceadminerror.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

const QStringList hosts{QStringLiteral("quendel.example"), QStringLiteral("app.quendel.example"),
                        QStringLiteral("127.0.0.1:8443")};
const QString uuid = QStringLiteral("a1b2c3d4-e5f6-4789-9abc-def012345678");
const QString token = QStringLiteral("3f9a1c7e5b2d4f6a8c0e2b4d6f8a0c2e4b6d8f0a2c4e6b8d0f2a4c6e8b0d2f4a");

QString link(const QString &start, const QString &end = QStringLiteral("#token=") + token)
{
    return start + end;
}

} // namespace

TEST(InvitationLinkTest, AcceptsTheCompleteLinkInItsVariants)
{
    const QString base = QStringLiteral("https://quendel.example/workspace-invitation/") + uuid;
    struct Case {
        QString text;
        QString token = ::token;
    };
    const Case cases[] = {
        {QStringLiteral("  ") + link(base) + QStringLiteral(" \n")},
        {link(QStringLiteral("HTTPS://QUENDEL.Example/workspace-invitation/") + uuid)},
        {link(QStringLiteral("https://app.quendel.example/en/workspace-invitation/") + uuid)},
        {link(base + QStringLiteral("/"))},
        {link(QStringLiteral("https://quendel.example/workspace-invitation/") + uuid.toUpper())},
        {link(base, QStringLiteral("#token=") + token.toUpper())},
        {link(base, QStringLiteral("#from=mail&token=") + token + QStringLiteral("&lang=de"))},
        // A web host on a port of its own (the stand-in's) names it in its links.
        {link(QStringLiteral("https://127.0.0.1:8443/workspace-invitation/") + uuid)},
    };
    for (const Case &c : cases) {
        try {
            const InvitationLink parsed = parseInvitationLink(c.text, hosts);
            EXPECT_EQ(parsed.workspaceID, uuid) << c.text.toStdString();
            EXPECT_EQ(parsed.token, c.token) << c.text.toStdString();
        } catch (const WorkspaceAdminError &) {
            ADD_FAILURE() << "refused " << c.text.toStdString();
        }
    }
}

TEST(InvitationLinkTest, RefusesEveryBrokenOrForeignLinkWithOneText)
{
    const QString path = QStringLiteral("/workspace-invitation/") + uuid;
    const QString fragment = QStringLiteral("#token=") + token;
    const QString refused[] = {
        QStringLiteral("http://quendel.example") + path + fragment,
        QStringLiteral("https://quendel.example:8443") + path + fragment,
        QStringLiteral("https://127.0.0.1") + path + fragment,
        QStringLiteral("https://127.0.0.1:8444") + path + fragment,
        QStringLiteral("https://user@quendel.example") + path + fragment,
        QStringLiteral("https://user:secret@quendel.example") + path + fragment,
        QStringLiteral("https://evil.example") + path + fragment,
        QStringLiteral("https://quendel.example") + path + QStringLiteral("/extra") + fragment,
        QStringLiteral("https://quendel.example/workspace-invitation/a1b2c3d4-e5f6-4789-9abc") + fragment,
        QStringLiteral("https://quendel.example") + path + QStringLiteral("#token=") + token.left(63),
        QStringLiteral("https://quendel.example") + path + QStringLiteral("#token=") + token + QStringLiteral("a"),
        QStringLiteral("https://quendel.example") + path + QStringLiteral("#token=g") + token.mid(1),
        QStringLiteral("https://quendel.example") + path + QStringLiteral("?token=") + token,
        QStringLiteral("https://quendel.example") + path + QStringLiteral("#token=") + token + QStringLiteral("&x=%zz"),
        QStringLiteral("https://quendel.example") + path,
        QStringLiteral("https://quendel.example/") + uuid + fragment,
        QStringLiteral("quendel.example") + path + fragment,
        QString(),
    };
    for (const QString &text : refused) {
        try {
            parseInvitationLink(text, hosts);
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const WorkspaceAdminError &error) {
            EXPECT_EQ(error.text(), QStringLiteral("Paste the complete Quendel invitation link from your email."));
        }
    }
}
