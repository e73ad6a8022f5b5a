/*
 * Builds the signed-in window's toolbar and keeps two derived answers current: whether the
 * calendar button may start a recording, and whether the way back to the plain transcript shows.
 * The constructor creates the controls, connects them and adds them from left to right. From then
 * on a model signal leads to a refresh method, which recomputes its answer from the models and
 * pushes it into one control. The sidebar toggle arrives through a separate call and goes in front
 * of the items already there.
 */
#include "window/accountwindowtoolbar.h"

#include "calendar/calendartoolbarbutton.h"
#include "core/localizedtext.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/recordingactivitybar.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "transcripts/readerpane/toolbarcontrol.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountviewcontroller.h"
#include "window/recordtoolbarbutton.h"
#include "window/transcriptviewswitcher.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>

namespace quendel {

namespace {

// Returns a parentless widget that soaks up spare width; the toolbar takes ownership when it is
// added.
QWidget *stretch()
{
    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

/// A toolbar item whose content may hide itself: the toolbar only follows its actions' visibility,
/// so the item stays and its row shrinks.
QWidget *row(std::initializer_list<QWidget *> widgets)
{
    auto *holder = new QWidget;
    // As wide as its content: the stretches around the activity bar take the rest.
    holder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Adding a widget to the layout makes the holder its parent, so the controls created without
    // one are owned from here on.
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return holder;
}

} // namespace

AccountWindowToolbar::AccountWindowToolbar(AccountViewController &controller, RecordingViewModel &recordingModel,
                                           std::function<void()> showPlainTranscript,
                                           CalendarToolbarButton::ConnectionSheetOpener openConnectionSheet,
                                           QWidget *parent)
    : QToolBar(parent)
    , m_controller(controller)
    , m_recordingModel(recordingModel)
    , m_record(new RecordToolbarButton(recordingModel))
    , m_showFullTranscript(new ToolbarControl)
    , m_header(new ReaderHeaderControls(controller.readerState(), controller.audioPlayerModel()))
    , m_activity(new RecordingActivityBar(recordingModel, recordingModel.transcriptionActivity()))
{
    setObjectName(QStringLiteral("accountWindowToolbar"));
    setWindowTitle(localizedText(QStringLiteral("toolbar.title"), QStringLiteral("Toolbar")));
    setMovable(false);
    setFloatable(false);
    // Hidden, this action leaves the main window's context menu, so the user has no entry there to
    // switch the toolbar off.
    toggleViewAction()->setVisible(false);

    const QString showFull = localizedText(QStringLiteral("transcript.view.show_full"), QStringLiteral("Show full transcript"));
    m_showFullTranscript->setObjectName(QStringLiteral("showFullTranscriptButton"));
    m_showFullTranscript->setSymbol(showFull, QStringLiteral("arrow.uturn.backward"));
    connect(m_showFullTranscript->button(), &QToolButton::clicked, this, std::move(showPlainTranscript));
    // The view switcher is the connection's context object, so the lambda is no longer called once
    // the switcher is gone.
    connect(m_header, &ReaderHeaderControls::translationChosen, &controller.viewSwitcher(),
            [&controller](const QString &label, const std::optional<QString> &code) {
                controller.viewSwitcher().selectTranslation(label, code);
            });
    connect(m_header, &ReaderHeaderControls::aiActionChosen, &controller.viewSwitcher(),
            &TranscriptViewSwitcher::selectAIAction);

    // The button gets callbacks instead of the models: one starts a recording, the other moves the
    // sidebar selection to the calendar, with an empty identifier because no transcript is meant.
    m_calendar = new CalendarToolbarButton(
        controller.calendarToolbarModel(), controller.clock(), std::move(openConnectionSheet),
        [this](const CalendarEvent &event) { m_recordingModel.beginCalendarRecording(event, true); },
        [this] { m_controller.state().setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Calendar, {}}); });
    // These connections come after m_calendar is created because the slot dereferences it. Both
    // signals are needed: the answer reads the HUD state and the busy flag, and either can change
    // alone.
    connect(&recordingModel, &RecordingViewModel::hudStateChanged, this,
            &AccountWindowToolbar::refreshCanStartCalendarRecording);
    connect(&recordingModel, &RecordingViewModel::isBusyChanged, this,
            &AccountWindowToolbar::refreshCanStartCalendarRecording);
    // Signals report only later changes, so the starting value is pushed once by hand.
    refreshCanStartCalendarRecording();

    addWidget(m_record);
    auto *gap = new QWidget;
    gap->setFixedWidth(recordGap);
    addWidget(gap);
    addWidget(row({m_showFullTranscript, m_header}));
    addWidget(stretch());
    addWidget(row({m_activity}));
    addWidget(stretch());
    addWidget(m_calendar);

    AccountViewState &state = controller.state();
    // One connection for each window state value that showsFullTranscriptButton() reads; a value
    // added there needs its signal here too, or the button goes stale.
    connect(&state, &AccountViewState::isSummaryVisibleChanged, this, &AccountWindowToolbar::refreshShowFullTranscript);
    connect(&state, &AccountViewState::selectedTranslationCodeChanged, this,
            &AccountWindowToolbar::refreshShowFullTranscript);
    connect(&state, &AccountViewState::selectedActionKindChanged, this,
            &AccountWindowToolbar::refreshShowFullTranscript);
    connect(&controller.readerState(), &TranscriptReaderState::changed, this,
            &AccountWindowToolbar::refreshShowFullTranscript);
    refreshShowFullTranscript();
}

void AccountWindowToolbar::setSidebarToggle(QAction *toggle)
{
    // The first toggle stays: a later one is ignored. A null toggle changes nothing, so a real one
    // can still follow.
    if (m_sidebarToggle || !toggle)
        return;
    const QList<QAction *> items = actions();
    // Inserting before the first action puts the toggle ahead of the record button; a null
    // position would append it.
    insertAction(items.isEmpty() ? nullptr : items.first(), toggle);
    // The toolbar makes a QToolButton for a plain action, but a widget action brings its own
    // widget. The cast then may give null, and the button setup below is skipped.
    m_sidebarToggle = qobject_cast<QToolButton *>(widgetForAction(toggle));
    if (!m_sidebarToggle)
        return;
    m_sidebarToggle->setObjectName(QStringLiteral("sidebarToggleButton"));
    m_sidebarToggle->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A toolbar's own buttons take no focus; this one is a Tab stop like the rest of the toolbar.
    m_sidebarToggle->setFocusPolicy(Qt::TabFocus);
    // The action's text names the next step for the View menu; the button keeps one label.
    m_sidebarToggle->setAccessibleName(toggle->toolTip());
}

bool AccountWindowToolbar::showsFullTranscriptButton() const
{
    // The window's choice and what the reader shows are kept in step; either one showing a
    // summary, a translation or an AI output offers the way back.
    const AccountViewState &state = m_controller.state();
    // Example: the window state has nothing selected but the reader still has a translation code,
    // so the result is true until the reader drops it as well.
    const TranscriptReaderState &reader = m_controller.readerState();
    return state.isSummaryVisible() || state.selectedTranslationCode() || state.selectedActionKind()
        || reader.isSummaryVisible() || reader.selectedTranslationCode() || reader.selectedActionKind();
}

bool AccountWindowToolbar::canStartCalendarRecording() const
{
    // Done counts like Idle, so a finished recording does not block the next one. Idle while busy
    // gives false, and so does every other HUD state, busy or not.
    const RecordingHUDState hud = m_recordingModel.hudState();
    return !m_recordingModel.isBusy() && (hud == RecordingHUDState::Idle || hud == RecordingHUDState::Done);
}

void AccountWindowToolbar::refreshCanStartCalendarRecording()
{
    m_calendar->setCanStartRecording(canStartCalendarRecording());
}

void AccountWindowToolbar::refreshShowFullTranscript()
{
    m_showFullTranscript->setVisible(showsFullTranscriptButton());
}

} // namespace quendel
