// The update notice: it follows the updater's texts and visibility, wraps rather than widens,
// and its click asks the updater to install.

#include "ui/navigation/updatenoticesource.h"
#include "ui/navigation/workspaceupdatenoticecard.h"
#include "ui/uitestsupport.h"

#include <QTest>
#include <QVBoxLayout>

namespace quendel {
namespace {

// Plays the updater for the notice card: it holds visibility and texts that a test can change, and
// counts install requests. set() stores new values and emits the change signal, whereupon the card
// is expected to show them. In the other direction a click on the card must arrive at
// installUpdate().
class FakeUpdater : public UpdateNoticeSource {
public:
    bool isUpdateNotificationVisible() const override { return visible; }
    QString updateNotificationTitle() const override { return title; }
    QString updateNotificationMessage() const override { return message; }
    void installUpdate() override { ++installs; }

    // Stores all three values before emitting, because a listener reads them back through the
    // getters. The strings are taken by value, so a caller may pass this object's own title or
    // message.
    void set(bool isVisible, QString newTitle, QString newMessage)
    {
        visible = isVisible;
        title = std::move(newTitle);
        message = std::move(newMessage);
        Q_EMIT updateNotificationChanged();
    }

    bool visible = true;
    QString title = QStringLiteral("New update available!");
    QString message = QStringLiteral("Click here to install the update");
    int installs = 0;
};

class UpdateNoticeCardTest : public test::ThemeTest {};

TEST_F(UpdateNoticeCardTest, FollowsTheUpdaterAndInstallsOnClick)
{
    // Declared before the host so that it outlives the card, which refers to it.
    FakeUpdater updater;
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *card = new WorkspaceUpdateNoticeCard(updater);
    column->addWidget(card);
    // The stretch takes the spare height, so the card keeps its own and has room to grow.
    column->addStretch();
    host.resize(320, 400);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(card->isVisible());
    EXPECT_GE(card->width(), WorkspaceUpdateNoticeCard::minimumWidth);
    EXPECT_GE(card->height(), WorkspaceUpdateNoticeCard::minimumHeight);

    updater.set(true, QStringLiteral("Update ready to install!"), QStringLiteral("Click here to restart and install"));
    EXPECT_EQ(card->titleText(), QStringLiteral("Update ready to install!"));
    EXPECT_EQ(card->messageText(), QStringLiteral("Click here to restart and install"));
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    EXPECT_EQ(updater.installs, 1);

    // Measured with the short message, as the base for the comparison after wrapping.
    const int shortHeight = card->height();
    updater.set(true, updater.title,
                QStringLiteral("A much longer message that cannot fit on one line of the card and has to wrap onto several lines"));
    QCoreApplication::processEvents();
    // Makes the layout apply the new size now, before the height is read.
    host.layout()->activate();
    EXPECT_GT(card->height(), shortHeight) << "grows taller";
    EXPECT_LE(card->width(), host.width()) << "never wider than its container";

    updater.set(false, updater.title, updater.message);
    EXPECT_FALSE(card->isVisible());
}

} // namespace
} // namespace quendel
