// The administration's cards after a live scheme switch look as they do when made in that scheme:
// nothing read from the theme once keeps the old colours.

#include "adminfixture.h"
#include "ui/uitestsupport.h"
#include "workspaceadmin/workspaceadministrationdetail.h"
#include "workspaceadmin/workspaceadminpane.h"

#include <QLabel>

using namespace quendel;
using namespace quendel::test;

namespace {

class SchemeSwitchTest : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        Theme::shared().applyToApplication();
    }
    void TearDown() override
    {
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        AdminFixture::TearDown();
    }
};

QImage picture(QObject &made)
{
    auto &widget = static_cast<QWidget &>(made);
    widget.resize(560, 480);
    return widget.grab().toImage();
}

TEST_F(SchemeSwitchTest, ACardSwitchedLiveLooksAsOneMadeInTheScheme)
{
    const std::pair<const char *, std::function<std::unique_ptr<QObject>()>> views[] = {
        {"organization card", [&] { return std::make_unique<WorkspaceAdministrationDetail>(*store, researchUuid); }},
        {"personal card", [&] { return std::make_unique<WorkspaceAdministrationDetail>(*store, personalUuid); }},
        {"pane caption", [] {
             auto pane = std::make_unique<WorkspaceAdminPane>();
             pane->addWidget(makeWorkspaceAdminCaption(QStringLiteral("Members see this organization's name.")));
             return std::unique_ptr<QObject>(std::move(pane));
         }},
    };
    for (const auto &[name, make] : views) {
        const QStringList mismatches = schemeSwitchMismatches(make, picture);
        EXPECT_TRUE(mismatches.isEmpty()) << name << ": " << mismatches.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
