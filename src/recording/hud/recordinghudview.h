#pragma once

#include "recording/flow/recordinghudstate.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QStackedLayout;

namespace quendel {

class CalendarCaptureAccessory;
class HUDActionButton;
class HUDWaveformView;
class RecordingHUDPresentation;
class RecordingViewModel;

/// The content of the floating recording HUD: title, status dot, elapsed time, input level, the
/// action area, an error line and the options menu; or, minimized, only the dot, the time and an
/// expand button. Dark whatever the desktop's appearance. It owns no recording logic: every
/// control calls the view model or the presentation, and it redraws from their published state.
class RecordingHUDView : public QWidget {
    Q_OBJECT
public:
    RecordingHUDView(RecordingViewModel &viewModel, RecordingHUDPresentation &presentation, QWidget *parent = nullptr);

    static QString stateTitle(RecordingHUDState state, bool isBusy);

    QString title() const;
    bool showsMinimized() const;
    /// The primary buttons of the action area as shown now (none while a capsule shows).
    QList<HUDActionButton *> actionButtons() const;
    /// The text of the status capsule, and its symbol ("" while the spinner turns); empty without a capsule.
    QString capsuleText() const;
    QString capsuleSymbol() const;
    /// The error line as shown now (the error, or else the notice); empty when hidden.
    QString visibleErrorText() const;
    HUDWaveformView &waveform() const { return *m_waveform; }
    QWidget &optionsButton() const { return *m_optionsButton; }
    /// The meeting row's menu of the calendar meeting linked to the recording.
    CalendarCaptureAccessory &calendarAccessory() const { return *m_calendarAccessory; }
    HUDActionButton &expandButton() const { return *m_expandButton; }
    /// A fresh options menu for the current state; the caller owns it.
    QMenu *makeOptionsMenu();

    /// The last title announced to assistive technology; the first title is never announced.
    QString lastAnnouncement() const { return m_lastAnnouncement; }

    void minimize();
    void expand();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *makeFullLayout();
    QWidget *makeMinimizedLayout();
    void refresh();
    void refreshElapsed();
    QWidget *makeActionArea(QWidget *parent);
    void refreshActionArea();
    void announce(const QString &title);
    void pauseFromHUD();
    void resumeFromHUD();
    void discardFromHUD();
    void showOptionsMenu();

    RecordingViewModel &m_viewModel;
    RecordingHUDPresentation &m_presentation;
    QStackedLayout *m_layouts = nullptr;
    QWidget *m_full = nullptr;
    QWidget *m_minimized = nullptr;
    QWidget *m_statusDot = nullptr;
    QWidget *m_minimizedDot = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_minimizedTime = nullptr;
    HUDWaveformView *m_waveform = nullptr;
    QWidget *m_meetingRow = nullptr;
    CalendarCaptureAccessory *m_calendarAccessory = nullptr;
    QWidget *m_actionArea = nullptr;
    HUDActionButton *m_startButton = nullptr;
    HUDActionButton *m_stopButton = nullptr;
    HUDActionButton *m_sendButton = nullptr;
    HUDActionButton *m_retryButton = nullptr;
    QWidget *m_capsule = nullptr;
    QWidget *m_confirmation = nullptr;
    HUDActionButton *m_discardButton = nullptr;
    HUDActionButton *m_continueButton = nullptr;
    QLabel *m_errorLine = nullptr;
    QLabel *m_consent = nullptr;
    QLabel *m_consentIcon = nullptr;
    QWidget *m_optionsButton = nullptr;
    HUDActionButton *m_expandButton = nullptr;
    QString m_capsuleText;
    QString m_capsuleSymbol;
    QString m_lastAnnouncement;
    enum class Drag { None, Pressed, BySystem, Manual };
    QPoint m_pressAt;
    QPoint m_dragOffset;
    Drag m_drag = Drag::None;
    // The action button on show, to tell when another takes its place.
    HUDActionButton *m_shownButton = nullptr;
};

} // namespace quendel
