/*
 * Prints the time since start-up began for each milestone, and finds the on-screen ones by
 * watching application events. All marks share one clock, which begin resets and mark reads, so
 * begin has to come before the first mark. The event filter stays installed until the library list
 * paints with rows, then removes itself.
 */
#include "app/startuptrace.h"

#include "app/mainwindow.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "window/accountview.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace quendel {

namespace {

// Returned by reference so that begin can overwrite it. Without begin, the clock would start at
// the first mark, which would read about zero.
std::chrono::steady_clock::time_point &startTime()
{
    static std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

} // namespace

StartupTrace &StartupTrace::shared()
{
    static StartupTrace trace;
    return trace;
}

bool StartupTrace::isEnabled()
{
    // Read once and kept, so changing the variable later has no effect. A value such as "true"
    // does not parse as a number and counts as off.
    static const bool enabled = qEnvironmentVariableIntValue("QUENDEL_STARTUP_TRACE") == 1;
    return enabled;
}

void StartupTrace::begin()
{
    startTime() = std::chrono::steady_clock::now();
}

void StartupTrace::mark(const char *milestone)
{
    if (!isEnabled())
        return;
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startTime()).count();
    std::fprintf(stderr, "startup: %8.1f ms  %s\n", elapsed, milestone);
    std::fflush(stderr);
}

void StartupTrace::watchFirstPaints()
{
    if (isEnabled())
        qApp->installEventFilter(this);
}

bool StartupTrace::eventFilter(QObject *watched, QEvent *event)
{
    // An application-wide filter also sees events of objects that are not widgets; this check
    // makes the cast below valid.
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Show && !m_signedInShown && qobject_cast<AccountView *>(widget)) {
        m_signedInShown = true;
        mark("signed-in view showing: its screens are built");
    }
    if (event->type() != QEvent::Paint)
        return false;
    if (!m_windowPainted && qobject_cast<MainWindow *>(widget->window())) {
        m_windowPainted = true;
        mark("first paint of the main window");
    }
    auto *list = widget->parentWidget() ? qobject_cast<LibraryPanelView *>(widget->parentWidget()) : nullptr;
    // A scroll area paints through its viewport, so the view is looked up as the painted widget's
    // parent. A paint of a still empty list does not count, and watching goes on.
    if (list && widget == list->viewport() && !list->panel().list().transcripts().isEmpty()) {
        qApp->removeEventFilter(this);
        // Noted once this paint is done and flushed to the screen.
        QTimer::singleShot(0, this, [] { mark("first paint of the signed-in window with its library rows"); });
    }
    return false;
}

} // namespace quendel
