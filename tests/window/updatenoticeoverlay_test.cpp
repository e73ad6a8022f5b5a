/*
 * Checks a notice that slides in over a window's content when an update source says it should
 * show. The source changes its flag and emits a signal; the overlay answers by animating its
 * reveal progress between 0 and 1, from which its position and opacity follow. Tests wait for
 * progress 1.0 before they read the resting place, and one then sets the progress by hand to
 * examine a position in between.
 */
#include "window/updatenoticeoverlay.h"

#include "testsupport.h"
#include "ui/navigation/updatenoticesource.h"
#include "ui/navigation/workspaceupdatenoticecard.h"
#include "ui/uitestsupport.h"
#include "ui/design/plaintext.h"

#include <QGraphicsOpacityEffect>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

/// The updater's notice as a test sets it.
class NoticeSource : public UpdateNoticeSource {
public:
    bool isUpdateNotificationVisible() const override { return visible; }
    QString updateNotificationTitle() const override { return QStringLiteral("New update available!"); }
    QString updateNotificationMessage() const override { return QStringLiteral("Click here to install the update"); }
    void installUpdate() override { ++installs; }

    // The flag changes before the signal goes out, so a listener that reads it in its slot sees
    // the new value.
    void setVisible(bool shown)
    {
        visible = shown;
        Q_EMIT updateNotificationChanged();
    }

    bool visible = false;
    int installs = 0;
};

class UpdateNoticeOverlayTest : public ThemeTest {
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        host.resize(900, 600);
        // Made before the overlay: among siblings, Qt stacks the later child on top.
        content = new QWidget(&host);
        content->setGeometry(host.rect());
        overlay = new UpdateNoticeOverlay(source, &host);
        host.show();
    }

    qreal opacity() const { return static_cast<QGraphicsOpacityEffect *>(overlay->graphicsEffect())->opacity(); }

    // Members are destroyed in reverse order, so the source outlives the host and the overlay that
    // is the host's child.
    NoticeSource source;
    QWidget host;
    QWidget *content = nullptr;
    UpdateNoticeOverlay *overlay = nullptr;
};

TEST_F(UpdateNoticeOverlayTest, SlidesInFromTheTopOverTheContentAndReadsTitleThenMessage)
{
    EXPECT_TRUE(overlay->isHidden());
    source.setVisible(true);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_LT(overlay->y(), UpdateNoticeOverlay::topPadding) << "starts above its place";
    EXPECT_LT(opacity(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return overlay->revealProgress() == 1.0; }, 2s));

    const QRect rest = overlay->geometry();
    EXPECT_EQ(rest, overlay->restingGeometry());
    EXPECT_EQ(rest.top(), 10);
    // Half of 900 is 450. The tolerance of 1 covers the rounding of a whole-number centre.
    EXPECT_NEAR(rest.center().x(), host.width() / 2, 1);
    EXPECT_GE(rest.width(), WorkspaceUpdateNoticeCard::minimumWidth);
    EXPECT_DOUBLE_EQ(opacity(), 1.0);
    // Above the content that was there first.
    EXPECT_EQ(host.childAt(rest.center()) == content, false);

    EXPECT_EQ(overlay->card()->accessibleName(),
              QStringLiteral("New update available! Click here to install the update."));
    EXPECT_EQ(overlay->card()->toolTip(), plainRichText(QStringLiteral("Click here to install the update")));
    overlay->card()->click();
    EXPECT_EQ(source.installs, 1);

    // Hiding runs the reveal back to 0. The overlay is still visible right after the signal and is
    // hidden only at the end.
    source.setVisible(false);
    EXPECT_TRUE(overlay->isVisible()) << "it leaves, animated";
    ASSERT_TRUE(waitUntil([&] { return overlay->isHidden(); }, 2s));
    EXPECT_EQ(overlay->revealProgress(), 0.0);
}

TEST_F(UpdateNoticeOverlayTest, ReducedMotionOnlyFades)
{
    source.setVisible(true);
    ASSERT_TRUE(waitUntil([&] { return overlay->revealProgress() == 1.0; }, 2s));
    const QRect rest = overlay->restingGeometry();
    const struct {
        bool reduceMotion;
        bool moves;
    } rows[] = {{false, true}, {true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.reduceMotion);
        appearance().setReduceMotion(row.reduceMotion);
        // The slide has already ended, so no running animation overwrites this value. At 0.4 the
        // notice stands above its place with normal motion and exactly in it with reduced motion;
        // the opacity is 0.4 in both.
        overlay->setRevealProgress(0.4);
        EXPECT_EQ(overlay->geometry().top() < rest.top(), row.moves);
        EXPECT_EQ(overlay->geometry().size(), rest.size());
        EXPECT_DOUBLE_EQ(opacity(), 0.4);
        overlay->setRevealProgress(1.0);
        EXPECT_EQ(overlay->geometry(), rest);
    }
}

TEST_F(UpdateNoticeOverlayTest, FollowsItsHostsWidth)
{
    source.setVisible(true);
    ASSERT_TRUE(waitUntil([&] { return overlay->revealProgress() == 1.0; }, 2s));
    host.resize(1400, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), overlay->restingGeometry());
    // Half of the new width of 1400.
    EXPECT_NEAR(overlay->geometry().center().x(), 700, 1);
}

} // namespace
