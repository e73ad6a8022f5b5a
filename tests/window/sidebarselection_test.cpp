// The window's selection compares by kind and, for collections and transcripts, by identifier.

#include "window/sidebarselection.h"

#include <QSet>
#include <gtest/gtest.h>

namespace quendel {
namespace {

TEST(SidebarSelectionTest, SelectionsAreEqualOnlyWithTheSameKindAndIdentifier)
{
    const QString id = QStringLiteral("42");
    EXPECT_EQ(SidebarSelection::transcript(id), SidebarSelection::transcript(id));
    EXPECT_NE(SidebarSelection::transcript(id), SidebarSelection::collection(id));
    EXPECT_NE(SidebarSelection::transcript(id), SidebarSelection::transcript(QStringLiteral("43")));
    EXPECT_NE(SidebarSelection::ask(), SidebarSelection::calendar());

    const QSet<SidebarSelection> set{SidebarSelection::collection(id), SidebarSelection::collection(id),
                                     SidebarSelection::transcript(id), SidebarSelection::favourites()};
    EXPECT_EQ(set.size(), 3);
}

} // namespace
} // namespace quendel
