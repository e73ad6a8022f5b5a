/*
 * Keeps one floating panel for the recording HUD and decides when it shows, how large it is and
 * where it stands. present() binds a view model and builds the panel when there is none. From then
 * on the model's queued signals pass through syncPresentationWithState() to updatePanelFrame(),
 * which derives a size from the model and clamps the frame into the screen's available area;
 * screen changes and finished moves join at that last step. Visibility takes its own path, where
 * the preference and the monitor's sharing state meet in updatePanelVisibility(). After dismiss(),
 * the next present() starts over with a new, freshly placed panel.
 */
#include "recording/hud/recordinghudwindowcontroller.h"

#include "platform/screensharingmonitor.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/recordinghudpanel.h"
#include "recording/hud/recordinghudview.h"
#include "ui/design/theme.h"

#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSettings>

namespace quendel {
namespace {

const QString hidePreference = QStringLiteral("recordingHUD.hideWhenScreenSharing");

bool reduceMotion() { return Theme::shared().appearance().reduceMotion(); }

QScreen *mainScreen()
{
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary;
    // Can still end in null when no screen is connected, so callers check the result.
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

} // namespace

RecordingHUDWindowController::RecordingHUDWindowController(QSettings &settings, std::unique_ptr<ScreenSharingMonitor> monitor,
                                                           QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_monitor(monitor ? std::move(monitor) : std::make_unique<ScreenSharingMonitor>())
{
    // Not forced: when sharing ends, a hidden panel comes back, while one already on screen keeps
    // its place in the window stack.
    connect(m_monitor.get(), &ScreenSharingMonitor::screenSharingChanged, this, [this] { updatePanelVisibility(false); });
    m_presentation.setOnResize([self = QPointer(this)] {
        if (self)
            self->updatePanelFrame(true);
    });
    m_presentation.setAlwaysOnTopApplier([](QWidget &window, bool alwaysOnTop) {
        if (auto *panel = qobject_cast<RecordingHUDPanel *>(&window))
            panel->setAlwaysOnTop(alwaysOnTop);
    });
    observeScreens();
    m_afterMove.setSingleShot(true);
    m_afterMove.setInterval(250);
    connect(&m_afterMove, &QTimer::timeout, this, [this] { updatePanelFrame(false); });
}

RecordingHUDWindowController::~RecordingHUDWindowController() = default;

bool RecordingHUDWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Each move restarts the single-shot timer, so the clamp waits for 250 ms of rest: moves at 0,
    // 100 and 200 ms lead to one correction at about 450 ms, not a fight with the user's drag.
    if (m_panel && watched == m_panel.get() && event->type() == QEvent::Move)
        m_afterMove.start();
    return QObject::eventFilter(watched, event);
}

void RecordingHUDWindowController::observeScreens()
{
    const auto clamp = [this] { updatePanelFrame(false); };
    const auto watch = [this, clamp](QScreen *screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, clamp, Qt::QueuedConnection);
    };
    // Reaches only the screens present at construction; the screenAdded handler below watches
    // those that come later.
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, clamp](QScreen *screen) {
        watch(screen);
        clamp();
    }, Qt::QueuedConnection);
    // Queued, so that Qt has already moved the panel off the vanished screen when the clamp asks
    // which screen it is on.
    connect(qApp, &QGuiApplication::screenRemoved, this, clamp, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, clamp, Qt::QueuedConnection);
}

RecordingHUDView *RecordingHUDWindowController::view() const
{
    return m_panel ? qobject_cast<RecordingHUDView *>(m_panel->content()) : nullptr;
}

bool RecordingHUDWindowController::isPanelVisible() const { return m_panel && m_panel->isVisible(); }

bool RecordingHUDWindowController::hidesWhenScreenSharing() const
{
    return m_settings.value(hidePreference, false).toBool();
}

// Calling this again with the same model keeps the panel, its view and its position, and only
// refreshes the size and brings the panel to the front.
void RecordingHUDWindowController::present(RecordingViewModel &viewModel)
{
    const bool modelChanged = m_viewModel != &viewModel;
    // The old connections go first, or the previous model's changes would keep resizing a panel
    // that now shows another one.
    if (modelChanged) {
        for (const auto &connection : std::as_const(m_stateObserver))
            disconnect(connection);
        m_viewModel = &viewModel;
        // Delivered on the next turn of the event loop, after the change that caused them.
        const auto sync = [this] { syncPresentationWithState(true); };
        m_stateObserver = {
            connect(&viewModel, &RecordingViewModel::hudStateChanged, this, sync, Qt::QueuedConnection),
            connect(&viewModel, &RecordingViewModel::isCloseConfirmationVisibleChanged, this, sync, Qt::QueuedConnection),
            connect(&viewModel, &RecordingViewModel::errorMessageChanged, this, sync, Qt::QueuedConnection),
            connect(&viewModel, &RecordingViewModel::noticeMessageChanged, this, sync, Qt::QueuedConnection),
            connect(&viewModel, &RecordingViewModel::isBusyChanged, this, sync, Qt::QueuedConnection),
        };
    }
    const bool madePanel = !m_panel;
    // The view follows the model by itself; it is only replaced for another model, never while
    // one of its controls may be calling into the model that presents it.
    if (madePanel)
        makePanel(viewModel);
    else if (modelChanged || !view())
        m_panel->setContent(new RecordingHUDView(viewModel, m_presentation));
    m_presentation.setWindow(m_panel.get());

    // Without animation, because positionPanel() centres the panel by the size it has at that
    // moment and needs the final one.
    syncPresentationWithState(false);
    // Done once per panel; a later present() leaves it where the user dragged it, until dismiss()
    // clears the flag.
    if (!m_didPositionPanel) {
        positionPanel();
        m_didPositionPanel = true;
    }
    applyScreenSharingPreference();
    // The call above has already shown a hidden panel; this one also raises a panel that was
    // visible but covered. Neither shows it while sharing hides it.
    updatePanelVisibility(true);

    if (madePanel && m_panel->isVisible() && !reduceMotion()) {
        const QRect frame = m_panel->geometry();
        m_panel->setWindowOpacity(0);
        // Shrinks the frame evenly around its centre, for example from 240x166 to 232x160. The
        // animations set no start value, so they begin at this geometry and at opacity 0, which
        // must therefore be set before they start.
        m_panel->setGeometry(frame.adjusted(4, 3, -4, -3));
        auto *entrance = new QParallelAnimationGroup(m_panel.get());
        auto *fade = new QPropertyAnimation(m_panel.get(), "windowOpacity", entrance);
        fade->setDuration(180);
        fade->setEndValue(1.0);
        auto *grow = new QPropertyAnimation(m_panel.get(), "geometry", entrance);
        grow->setDuration(180);
        grow->setEndValue(frame);
        entrance->addAnimation(fade);
        entrance->addAnimation(grow);
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void RecordingHUDWindowController::makePanel(RecordingViewModel &viewModel)
{
    m_panel = std::make_unique<RecordingHUDPanel>(m_presentation.isAlwaysOnTop());
    m_panel->installEventFilter(this);
    m_panel->resize(panelSize);
    m_panel->setContent(new RecordingHUDView(viewModel, m_presentation));
}

// Unlike updatePanelVisibility(false), this also raises a panel that is already visible. The
// preference is applied first so that the monitor is running before it is asked.
void RecordingHUDWindowController::showPanelRespectingScreenSharing()
{
    applyScreenSharingPreference();
    if (!m_panel)
        return;
    if (hidesWhenScreenSharing() && m_monitor->isScreenSharing())
        m_panel->hide();
    else
        m_panel->orderFront();
}

void RecordingHUDWindowController::dismiss()
{
    m_monitor->stop();
    // Dismissing often runs inside a handler of the panel's own controls (Discard, the menu's
    // Cancel): the panel leaves the screen now and is deleted once that handler has returned.
    if (m_panel) {
        m_panel->hide();
        m_panel->close();
        // Ownership passes to the event loop and m_panel is null from here on, so the methods that
        // test it return early during the rest of the teardown.
        m_panel.release()->deleteLater();
    }
    for (const auto &connection : std::as_const(m_stateObserver))
        disconnect(connection);
    m_stateObserver.clear();
    m_viewModel.clear();
    m_presentation.setWindow(nullptr);
    // The presentation outlives the panel, so a minimized state left in it would make the next
    // recording open minimized.
    if (m_presentation.isMinimized()) {
        m_presentation.setMinimized(false);
        m_presentation.resize();
    }
    m_didPositionPanel = false;
}

void RecordingHUDWindowController::preferencesChanged() { applyScreenSharingPreference(); }

void RecordingHUDWindowController::applyScreenSharingPreference()
{
    if (!m_panel)
        return;
    // Linux offers no way to keep one window out of a screen capture; hiding is what remains.
    if (hidesWhenScreenSharing())
        m_monitor->start();
    else
        m_monitor->stop();
    // Makes a changed preference take effect at once: switching it off while the panel is hidden
    // for sharing brings the panel back.
    updatePanelVisibility(false);
}

void RecordingHUDWindowController::updatePanelVisibility(bool forceFront)
{
    if (!m_panel)
        return;
    if (hidesWhenScreenSharing() && m_monitor->isScreenSharing())
        m_panel->hide();
    else if (forceFront || !m_panel->isVisible())
        m_panel->orderFront();
}

void RecordingHUDWindowController::syncPresentationWithState(bool animated)
{
    // A queued call can arrive after dismiss() has cleared the model or after the model was
    // destroyed; the QPointer is null in both cases.
    if (!m_viewModel)
        return;
    // The minimized layout has no room for a question or an error, so either one expands the HUD,
    // as does leaving the Recording state. An error during busy work does not count yet;
    // isBusyChanged runs this check again when the work ends. A notice alone leaves the HUD
    // minimized.
    const bool mayStayMinimized = m_viewModel->hudState() == RecordingHUDState::Recording
        && !m_viewModel->isCloseConfirmationVisible() && (m_viewModel->isBusy() || !m_viewModel->hasError());
    if (!mayStayMinimized && m_presentation.isMinimized()) {
        m_presentation.setMinimized(false);
        m_presentation.resize();
    }
    updatePanelFrame(animated);
}

// Needs a model, which updatePanelFrame() checks beforehand. An error and a notice share one line,
// so both together add 42 only once; with the close confirmation as well, the height is 166 + 42 +
// 20 = 228.
QSize RecordingHUDWindowController::targetSize() const
{
    if (m_presentation.isMinimized())
        return minimizedSize;
    int extra = 0;
    if ((!m_viewModel->isBusy() && m_viewModel->hasError()) || !m_viewModel->noticeMessage().isEmpty())
        extra += errorHeight;
    if (m_viewModel->isCloseConfirmationVisible())
        extra += confirmationHeight;
    return {panelSize.width(), panelSize.height() + extra};
}

QRect RecordingHUDWindowController::resizedFrame(const QRect &current, const QSize &size, const QRect &available)
{
    // Keeps the centre: a 240 wide panel at x = 100 that shrinks to 160 moves to 100 + 120 - 80 =
    // 140.
    int x = current.x() + current.width() / 2 - size.width() / 2;
    int y = current.y();
    // The outer call wins when the panel does not fit. In an area 200 wide starting at 0, a 240
    // wide panel gets x = -40, flush right; in one 150 high, a 166 high panel gets y = 0 and keeps
    // its top visible.
    x = std::min(std::max(x, available.left()), available.x() + available.width() - size.width());
    y = std::max(std::min(y, available.y() + available.height() - size.height()), available.top());
    return {QPoint(x, y), size};
}

void RecordingHUDWindowController::updatePanelFrame(bool animated)
{
    if (!m_panel || !m_viewModel)
        return;
    QScreen *screen = m_panel->screen() ? m_panel->screen() : mainScreen();
    if (!screen)
        return;
    const QRect current = m_panel->geometry();
    const QRect frame = resizedFrame(current, targetSize(), screen->availableGeometry());
    // Also ends the cycle in which setting the geometry causes a move, the move starts the timer
    // and the timer calls this method again: the second pass computes the same frame and stops.
    if (frame == current)
        return;
    if (animated && m_panel->isVisible() && !reduceMotion()) {
        auto *resize = new QPropertyAnimation(m_panel.get(), "geometry", m_panel.get());
        resize->setDuration(200);
        resize->setEasingCurve(QEasingCurve::InOutQuad);
        resize->setEndValue(frame);
        resize->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_panel->setGeometry(frame);
    }
}

// Centres the panel across the main screen, below its top edge: in an area 1920 wide starting at
// 0, a 240 wide panel gets x = 960 - 120 = 840 and y = 48.
void RecordingHUDWindowController::positionPanel()
{
    QScreen *screen = mainScreen();
    if (!screen || !m_panel)
        return;
    const QRect available = screen->availableGeometry();
    const QSize size = m_panel->size();
    m_panel->move(available.x() + available.width() / 2 - size.width() / 2, available.y() + topMargin);
}

} // namespace quendel
