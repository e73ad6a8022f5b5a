#pragma once

#include "recording/flow/recordinghudpresenting.h"
#include "recording/hud/recordinghudpresentation.h"
#include "platform/screensharingmonitor.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <memory>

class QSettings;

namespace quendel {

class RecordingHUDPanel;
class RecordingHUDView;

/// Creates, places, sizes, shows and hides the recording HUD's panel for the recording view
/// model, keeps its size in step with the model, and takes it off the screen while the screen is
/// shared when the user asked for that ("recordingHUD.hideWhenScreenSharing"). Keeps it on the screen
/// after any move. Main thread.
class RecordingHUDWindowController : public QObject, public RecordingHUDPresenting {
    Q_OBJECT
public:
    static constexpr QSize panelSize{240, 166};
    static constexpr QSize minimizedSize{160, 38};
    static constexpr int topMargin = 48;
    static constexpr int errorHeight = 42;
    static constexpr int confirmationHeight = 20;

    /// `settings` holds the preference; `monitor` defaults to one that asks the desktop.
    explicit RecordingHUDWindowController(QSettings &settings, std::unique_ptr<ScreenSharingMonitor> monitor = {},
                                          QObject *parent = nullptr);
    ~RecordingHUDWindowController() override;

    void present(RecordingViewModel &viewModel) override;
    void showPanelRespectingScreenSharing() override;
    void dismiss() override;
    bool isPanelVisible() const override;

    /// Re-reads the preference; whoever writes it calls this (the settings window does).
    void preferencesChanged();

    RecordingHUDPresentation &presentation() { return m_presentation; }
    RecordingHUDPanel *panel() const { return m_panel.get(); }
    RecordingHUDView *view() const;
    ScreenSharingMonitor &screenSharingMonitor() const { return *m_monitor; }

    /// The panel's frame after a resize: it keeps its horizontal centre and top edge, then is
    /// clamped into `available` (aligning with its right and top edges when larger).
    static QRect resizedFrame(const QRect &current, const QSize &size, const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hidesWhenScreenSharing() const;
    void makePanel(RecordingViewModel &viewModel);
    void positionPanel();
    void applyScreenSharingPreference();
    void updatePanelVisibility(bool forceFront);
    void syncPresentationWithState(bool animated);
    void updatePanelFrame(bool animated);
    void observeScreens();
    QSize targetSize() const;

    QSettings &m_settings;
    std::unique_ptr<ScreenSharingMonitor> m_monitor;
    RecordingHUDPresentation m_presentation;
    std::unique_ptr<RecordingHUDPanel> m_panel;
    QPointer<RecordingViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_stateObserver;
    bool m_didPositionPanel = false;
    // Once a move of the panel (by the user, the window manager or a resize) has come to rest,
    // the panel is brought back onto the screen when it left it.
    QTimer m_afterMove;
};

} // namespace quendel
