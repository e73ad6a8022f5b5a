#pragma once

#include <QPoint>

namespace quendel::test {

/// The X server's own pointer and keyboard, driven through the XTEST extension: presses, moves and
/// keys reach the window manager and the window that has the X input focus, as a user's do (Qt's
/// test events reach only the application, and only the widget they are sent to).
class RealInput {
public:
    RealInput();
    ~RealInput();
    RealInput(const RealInput &) = delete;
    RealInput &operator=(const RealInput &) = delete;

    /// False without an X server or the XTEST extension's library.
    bool isAvailable() const { return m_display != nullptr; }
    /// A left click at `global` (screen coordinates).
    void click(QPoint global);
    /// Types `text`: lower-case letters, digits and spaces.
    void type(const char *text);

private:
    void sync();

    void *m_x11 = nullptr;
    void *m_xtest = nullptr;
    void *m_display = nullptr;
};

} // namespace quendel::test
