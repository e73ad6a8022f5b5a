#include "hudtestsupport.h"
#include "recording/hud/hudactionbutton.h"
#include "recording/hud/hudwaveformview.h"
#include "recording/hud/recordinghudmenu.h"
#include "recording/hud/recordinghudpresentation.h"
#include "recording/hud/recordinghudview.h"

#include <QMenu>

using namespace quendel;
using namespace quendel::test;

namespace {

using State = RecordingHUDState;
using Kind = RecordingHUDMenuItem::Kind;

TEST(RecordingHUDMenuTest, ItemsAndTheirEnabledStateFollowTheState)
{
    const Kind sep = Kind::Separator;
    // The entries shared by every row: always on top, open, settings, with their separators.
    const auto middle = [sep] {
        return QList<RecordingHUDMenuItem>{{Kind::AlwaysOnTop, true}, {sep, true}, {Kind::OpenApplication, true},
                                           {Kind::Settings, true}, {sep, true}};
    };
    const auto menu = [&](QList<RecordingHUDMenuItem> head, RecordingHUDMenuItem last) {
        return head + middle() + QList<RecordingHUDMenuItem>{last};
    };
    const struct {
        State state;
        bool busy;
        bool confirmation;
        QList<RecordingHUDMenuItem> items;
    } rows[] = {
        {State::Idle, false, false, menu({{Kind::Minimize, false}}, {Kind::CloseHUD, true})},
        {State::Idle, true, false, menu({{Kind::Minimize, false}}, {Kind::CloseHUD, false})},
        {State::Recording, false, false, menu({{Kind::Minimize, true}, {Kind::Pause, true}}, {Kind::CancelRecording, true})},
        {State::Recording, true, false, menu({{Kind::Minimize, false}, {Kind::Pause, false}}, {Kind::CancelRecording, false})},
        {State::Recording, false, true, menu({{Kind::Minimize, false}, {Kind::Pause, true}}, {Kind::CancelRecording, true})},
        {State::Paused, false, false, menu({{Kind::Minimize, false}, {Kind::Resume, true}}, {Kind::CancelRecording, true})},
        {State::Paused, true, false, menu({{Kind::Minimize, false}, {Kind::Resume, false}}, {Kind::CancelRecording, false})},
        {State::Paused, false, true, menu({{Kind::Minimize, false}}, {Kind::CancelRecording, true})},
        {State::Uploading, true, false, menu({{Kind::Minimize, false}}, {Kind::CloseHUD, true})},
        {State::Uploading, false, false, menu({{Kind::Minimize, false}}, {Kind::CloseHUD, true})},
        {State::Done, false, false, menu({{Kind::Minimize, false}}, {Kind::CloseHUD, true})},
        {State::Done, true, false, menu({{Kind::Minimize, false}}, {Kind::CloseHUD, false})},
        {State::Failed, false, false, menu({{Kind::Minimize, false}}, {Kind::CancelRecording, true})},
        {State::Failed, true, true, menu({{Kind::Minimize, false}}, {Kind::CancelRecording, false})},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "state " << int(row.state) << " busy " << row.busy << " confirmation "
                                        << row.confirmation);
        EXPECT_EQ(recordingHUDMenuItems(row.state, row.busy, row.confirmation), row.items);
    }
}

TEST(RecordingHUDMenuTest, Titles)
{
    EXPECT_EQ(RecordingHUDView::stateTitle(State::Recording, true), QStringLiteral("Processing"));
    EXPECT_EQ(RecordingHUDView::stateTitle(State::Idle, false), QStringLiteral("Ready to record"));
    EXPECT_EQ(RecordingHUDView::stateTitle(State::Done, false), QStringLiteral("Uploaded"));
    EXPECT_EQ(RecordingHUDView::stateTitle(State::Failed, false), QStringLiteral("Unable to send"));
    EXPECT_EQ((RecordingHUDMenuItem{Kind::Settings}.title()), QStringLiteral("Recording Settings…"));
    EXPECT_EQ((RecordingHUDMenuItem{Kind::Resume}.title()), QStringLiteral("Resume recording"));
}

class RecordingHUDViewTest : public HUDTest {
protected:
    static QStringList buttonTitles(const RecordingHUDView &view)
    {
        QStringList titles;
        for (const HUDActionButton *button : view.actionButtons())
            titles << button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        return titles;
    }
};

TEST_F(RecordingHUDViewTest, ActionAreaFollowsTheRecording)
{
    const auto model = makeViewModel();
    RecordingHUDPresentation presentation;
    RecordingHUDView view(*model, presentation);
    EXPECT_EQ(view.title(), QStringLiteral("Ready to record"));
    EXPECT_EQ(buttonTitles(view), QStringList{QStringLiteral("Start recording")});

    record(*model);
    EXPECT_EQ(view.title(), QStringLiteral("Recording"));
    EXPECT_EQ(buttonTitles(view), QStringList{QStringLiteral("Stop recording")});
    EXPECT_TRUE(view.waveform().isRecording());

    // While the pause runs: Processing, the status capsule with a spinner, the meter flat.
    QStringList duringPause;
    bool meterDuringPause = true;
    session().onCall = [&](const char *) {
        duringPause = QStringList{view.title(), view.capsuleText(), view.capsuleSymbol()} + buttonTitles(view);
        meterDuringPause = view.waveform().isRecording();
    };
    await(model->pause());
    EXPECT_EQ(duringPause, (QStringList{QStringLiteral("Processing"), QStringLiteral("Finalizing recording..."), QString()}));
    EXPECT_FALSE(meterDuringPause);
    EXPECT_EQ(buttonTitles(view), QStringList{QStringLiteral("Send")});

    // The close question replaces the action area; Discard ends the recording.
    await(model->requestClose());
    ASSERT_TRUE(model->isCloseConfirmationVisible());
    EXPECT_EQ(buttonTitles(view), (QStringList{QStringLiteral("Discard"), QStringLiteral("Continue")}));
    view.actionButtons().first()->click();
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Idle && !model->isBusy(); }));
    EXPECT_EQ(session().discards, 1);
    EXPECT_EQ(buttonTitles(view), QStringList{QStringLiteral("Start recording")});
}

TEST_F(RecordingHUDViewTest, FailedSendShowsRetryAndTheErrorLineOnlyWhenNotBusy)
{
    const auto model = makeViewModel();
    RecordingHUDPresentation presentation;
    RecordingHUDView view(*model, presentation);
    fail(*model);
    ASSERT_EQ(model->hudState(), State::Failed);
    ASSERT_TRUE(model->hasError());
    EXPECT_EQ(view.title(), QStringLiteral("Unable to send"));
    EXPECT_EQ(buttonTitles(view), QStringList{QStringLiteral("Retry")});
    EXPECT_EQ(view.visibleErrorText(), model->errorMessage());

    // Retrying: busy hides the error line while the send runs.
    QString errorWhileBusy = QStringLiteral("unset");
    QMetaObject::Connection watch = QObject::connect(model.get(), &RecordingViewModel::isBusyChanged, [&] {
        if (model->isBusy())
            errorWhileBusy = view.visibleErrorText();
    });
    view.actionButtons().first()->click();
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy() && errorWhileBusy != QStringLiteral("unset"); }));
    QObject::disconnect(watch);
    EXPECT_EQ(errorWhileBusy, QString());
    EXPECT_EQ(model->hudState(), State::Failed);
    EXPECT_FALSE(view.visibleErrorText().isEmpty());
}

TEST_F(RecordingHUDViewTest, MenuActsOnTheModelAndThePresentation)
{
    const auto model = makeViewModel();
    RecordingHUDPresentation presentation;
    int resizes = 0;
    presentation.setOnResize([&] { ++resizes; });
    RecordingHUDView view(*model, presentation);
    record(*model);

    const auto trigger = [&](Kind kind) {
        std::unique_ptr<QMenu> menu(view.makeOptionsMenu());
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->data().toInt() == int(kind)) {
                action->trigger();
                return action->isEnabled();
            }
        }
        ADD_FAILURE() << "no item " << int(kind);
        return false;
    };
    EXPECT_TRUE(trigger(Kind::Minimize));
    EXPECT_TRUE(presentation.isMinimized());
    EXPECT_TRUE(view.showsMinimized());
    EXPECT_EQ(resizes, 1);
    view.minimize();
    EXPECT_EQ(resizes, 1) << "minimizing a minimized HUD changes nothing";
    view.expandButton().click();
    EXPECT_FALSE(view.showsMinimized());
    EXPECT_EQ(resizes, 2);

    trigger(Kind::AlwaysOnTop);
    EXPECT_FALSE(presentation.isAlwaysOnTop());

    int opened = 0;
    model->setHUDOpenApplication([&] { ++opened; });
    trigger(Kind::OpenApplication);
    EXPECT_EQ(opened, 1);

    trigger(Kind::Pause);
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Paused && !model->isBusy(); }));
    trigger(Kind::Resume);
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Recording && !model->isBusy(); }));
    trigger(Kind::CancelRecording);
    ASSERT_TRUE(waitUntil([&] { return model->isCloseConfirmationVisible(); }));
}

TEST_F(RecordingHUDViewTest, OnlyLaterTitleChangesOfAVisiblePanelAreAnnounced)
{
    const auto model = makeViewModel();
    RecordingHUDPresentation presentation;
    RecordingHUDView view(*model, presentation);
    EXPECT_EQ(view.lastAnnouncement(), QString());
    record(*model);
    EXPECT_EQ(view.lastAnnouncement(), QString()) << "no panel";
    presentation.setWindow(&view);
    view.show();
    await(model->pause());
    EXPECT_EQ(view.lastAnnouncement(), QStringLiteral("Paused"));
}

} // namespace
