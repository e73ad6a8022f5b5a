#pragma once

#include <QObject>
#include <chrono>

namespace quendel {

/// Where start-up time goes: with QUENDEL_STARTUP_TRACE=1 in the environment, each milestone from
/// `main` to the first painted signed-in window is written to standard error as
/// "startup: <ms since main began> ms <milestone>". The lines name steps only, never an account or a token. Without the variable nothing is written.
class StartupTrace : public QObject {
    Q_OBJECT
public:
    static StartupTrace &shared();
    static bool isEnabled();

    /// The start of the clock: the first line of `main`.
    static void begin();
    static void mark(const char *milestone);

    /// Notes the first paint of the main window, the showing of the signed-in view and the first
    /// paint of its library list holding transcripts (the signed-in window as a user first sees
    /// it), then stops watching.
    void watchFirstPaints();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StartupTrace() = default;

    bool m_windowPainted = false;
    bool m_signedInShown = false;
};

} // namespace quendel
