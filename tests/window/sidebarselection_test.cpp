// The window's selection compares by kind and, for collections and transcripts, by identifier.

#include "ui/navigation/workspaceshellstate.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

TEST(SidebarSelectionTest, SelectionsAreEqualOnlyWithTheSameKindAndIdentifier)
{
    using Kind = SidebarSelection::Kind;
    const QString id = QStringLiteral("42");
    EXPECT_EQ((SidebarSelection{Kind::Transcript, id}), (SidebarSelection{Kind::Transcript, id}));
    EXPECT_NE((SidebarSelection{Kind::Transcript, id}), (SidebarSelection{Kind::Collection, id}));
    EXPECT_NE((SidebarSelection{Kind::Transcript, id}), (SidebarSelection{Kind::Transcript, QStringLiteral("43")}));
    EXPECT_NE(SidebarSelection::ask(), (SidebarSelection{Kind::Calendar, {}}));
}

} // namespace
} // namespace quendel
