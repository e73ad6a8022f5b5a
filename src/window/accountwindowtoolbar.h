#pragma once

#include "calendar/calendartoolbarbutton.h"

#include <QToolBar>
#include <QToolButton>
#include <functional>

namespace quendel {

class AccountViewController;
class ReaderHeaderControls;
class RecordToolbarButton;
class RecordingActivityBar;
class RecordingViewModel;
class ToolbarControl;

/// The signed-in window's toolbar, left to right: the sidebar toggle (once given), the record button, a fixed gap, the open
/// transcript's actions ("Show full transcript" while the reader shows a summary, translation or
/// AI output, then the audio, translate and more-actions controls), the recording activity bar
/// between two stretches, and the calendar button. It follows the models; it holds no state.
class AccountWindowToolbar : public QToolBar {
    Q_OBJECT
public:
    static constexpr int recordGap = 12;

    /// `controller` and `recordingModel` must outlive the toolbar. `showPlainTranscript` returns
    /// the reader to the plain transcript ("Show full transcript"); `openConnectionSheet` shows the
    /// calendar connections for the calendar button.
    AccountWindowToolbar(AccountViewController &controller, RecordingViewModel &recordingModel,
                         std::function<void()> showPlainTranscript,
                         CalendarToolbarButton::ConnectionSheetOpener openConnectionSheet, QWidget *parent = nullptr);

    /// Puts the navigation's sidebar toggle at the toolbar's leading end.
    void setSidebarToggle(QAction *toggle);
    /// Null until the toggle was given.
    QToolButton *sidebarToggleButton() const { return m_sidebarToggle; }
    RecordToolbarButton *recordButton() const { return m_record; }
    ToolbarControl *showFullTranscriptButton() const { return m_showFullTranscript; }
    ReaderHeaderControls *headerControls() const { return m_header; }
    RecordingActivityBar *activityBar() const { return m_activity; }
    CalendarToolbarButton *calendarButton() const { return m_calendar; }

    /// The reader shows something other than the plain transcript.
    bool showsFullTranscriptButton() const;
    /// The calendar button may start a recording: nothing busy, and idle or done.
    bool canStartCalendarRecording() const;

private:
    void refreshShowFullTranscript();
    void refreshCanStartCalendarRecording();

    AccountViewController &m_controller;
    RecordingViewModel &m_recordingModel;
    QToolButton *m_sidebarToggle = nullptr;
    RecordToolbarButton *m_record;
    ToolbarControl *m_showFullTranscript;
    ReaderHeaderControls *m_header;
    RecordingActivityBar *m_activity;
    CalendarToolbarButton *m_calendar;
};

} // namespace quendel
