// The HUD's meeting menu over a capture state fed by the stand-in: its label and items in each
// state, linking and unlinking through it, and the picker it opens during a recording.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "calendar/calendarcaptureaccessory.h"
#include "calendar/calendarmeetingpicker.h"
#include "calendar/capture/calendarcapturestate.h"
#include "fakereminder.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QKeySequence>
#include <QListView>
#include <QTextDocument>
#include <QMenu>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

json eventJson(const char *id, const char *title)
{
    return {{"id", id}, {"title", title}, {"start_at", 1'700'000'000}, {"end_at", 1'700'003'600},
            {"all_day", false}, {"eligible_for_reminder", true}, {"participants", json::array()}};
}

/// What a tooltip shows: rich text as the tooltip draws it, anything else as it stands.
QString shownText(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

class CalendarCaptureAccessoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        server.on("GET", "/v1/calendar/connections", Reply::json(200, {{"accounts", json::array()},
                                                                       {"preferences", {{"reminders_enabled", false},
                                                                                        {"speaker_names_enabled", false}}}}));
        server.on("GET", "/v1/calendar/events", Reply::json(200, {{"events", json::array()}}));
        state = std::make_unique<CalendarCaptureState>(
            std::make_unique<CalendarRecordingEndReminder>(std::make_shared<test::FakeReminderCenter>(), clock), clock);
        accessory = std::make_unique<CalendarCaptureAccessory>(*state, client.get());
        accessory->resize(400, 18);
        accessory->show();
    }

    void TearDown() override
    {
        // A picker's load may still be asking for a token: let it end before the token provider goes
        // (its coroutine resuming afterwards crashed a later test).
        test::processEventsFor(std::chrono::milliseconds(50));
    }

    QStringList items()
    {
        Q_EMIT accessory->menu()->aboutToShow();
        QStringList texts;
        for (QAction *action : accessory->menu()->actions())
            texts << action->text();
        return texts;
    }
    QAction *item(const QString &text)
    {
        Q_EMIT accessory->menu()->aboutToShow();
        for (QAction *action : accessory->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    void startWithSuggestions()
    {
        server.on("GET", "/v1/calendar/events",
                  Reply::json(200, {{"events", json::array({eventJson("a", "Product sync"), eventJson("b", "Design review")})}}));
        state->recordingStarted(client.get());
        ASSERT_TRUE(test::waitUntil([&] { return state->suggestions().size() == 2; }));
    }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    ManualClock clock;
    std::unique_ptr<CalendarCaptureState> state;
    std::unique_ptr<CalendarCaptureAccessory> accessory;
};

TEST_F(CalendarCaptureAccessoryTest, WithoutAClientNothingIsShown)
{
    accessory->setAPIClient(nullptr);
    EXPECT_FALSE(accessory->isVisible());
}

TEST_F(CalendarCaptureAccessoryTest, LabelAndItemsFollowTheLinkedMeetingAndTheSuggestions)
{
    EXPECT_EQ(accessory->text(), QStringLiteral("Link meeting"));
    EXPECT_EQ(items(), QStringList{QStringLiteral("Choose meeting\u2026")});

    startWithSuggestions();
    EXPECT_EQ(accessory->text(), QStringLiteral("Meeting nearby \u00b7 Link recording"));
    EXPECT_EQ(items(), (QStringList{QStringLiteral("Product sync"), QStringLiteral("Design review"),
                                    QStringLiteral("Choose meeting\u2026")}));

    item(QStringLiteral("Design review"))->trigger();
    ASSERT_TRUE(state->event());
    EXPECT_EQ(state->event()->id, QStringLiteral("b"));
    EXPECT_EQ(accessory->text(), QStringLiteral("Design review"));
    EXPECT_EQ(items().last(), QStringLiteral("Unlink meeting"));

    item(QStringLiteral("Unlink meeting"))->trigger();
    EXPECT_FALSE(state->event());
    EXPECT_EQ(accessory->text(), QStringLiteral("Meeting nearby \u00b7 Link recording"));
}

TEST_F(CalendarCaptureAccessoryTest, ALongTitleStaysOnOneElidedLine)
{
    CalendarEvent event;
    event.id = QStringLiteral("long");
    event.title = QStringLiteral("Quarterly planning with the whole product organisation and every partner team");
    accessory->resize(160, 18);
    state->setEvent(event);
    EXPECT_EQ(accessory->labelText(), event.title);
    EXPECT_TRUE(accessory->text().endsWith(QStringLiteral("\u2026")));
    EXPECT_FALSE(accessory->text().contains(QLatin1Char('\n')));
    EXPECT_EQ(shownText(accessory->toolTip()), event.title);
}

TEST_F(CalendarCaptureAccessoryTest, AnAmpersandInATitleShowsAsWrittenAndMakesNoShortcut)
{
    // Qt reads "&" in button and menu text as a shortcut mark: "R&D" would show "RD" with Alt+D.
    for (const char *title : {"R&D sync", "Q&&A", "Sales &", "<b>R&D</b> <a href=\"file:///etc/passwd\">x</a>"}) {
        SCOPED_TRACE(title);
        const QString written = QString::fromUtf8(title);
        server.on("GET", "/v1/calendar/events", Reply::json(200, {{"events", json::array({eventJson("a", title)})}}));
        state->recordingStarted(client.get());
        ASSERT_TRUE(test::waitUntil([&] { return state->suggestions().size() == 1; }));
        QAction *suggestion = item(QString(written).replace(u'&', QStringLiteral("&&")));
        ASSERT_TRUE(suggestion) << items().join(u'|').toStdString();
        EXPECT_TRUE(QKeySequence::mnemonic(suggestion->text()).isEmpty());
        state->setEvent(state->suggestions().first());
        EXPECT_EQ(accessory->text(), QString(written).replace(u'&', QStringLiteral("&&")));
        EXPECT_TRUE(QKeySequence::mnemonic(accessory->text()).isEmpty());
        EXPECT_EQ(shownText(accessory->toolTip()), written) << "the tooltip reads the title as HTML";
        state->reset();
    }
}

TEST_F(CalendarCaptureAccessoryTest, ThePickerOpenedDuringARecordingGetsTheStartAndNoEnd)
{
    startWithSuggestions();
    const qsizetype before = server.requests("GET", "/v1/calendar/events").size();
    item(QStringLiteral("Choose meeting\u2026"))->trigger();
    CalendarMeetingPicker *picker = accessory->picker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(test::waitUntil([&] { return !picker->isLoading(); }));
    const standin::RecordedRequest request = server.requests("GET", "/v1/calendar/events").at(before);
    EXPECT_EQ(request.queryValue(QStringLiteral("start_at")), QStringLiteral("1700000000"));
    EXPECT_EQ(request.queryValue(QStringLiteral("end_at")), QStringLiteral("1700000000"));
    EXPECT_TRUE(picker->isVisible());

    Q_EMIT picker->listView()->clicked(picker->listView()->model()->index(0, 0));
    ASSERT_TRUE(state->event());
    EXPECT_EQ(state->event()->title, QStringLiteral("Product sync"));
    EXPECT_EQ(accessory->text(), QStringLiteral("Product sync"));
}

} // namespace
} // namespace quendel
