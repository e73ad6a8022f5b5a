#pragma once

#include <QMutex>
#include <chrono>
#include <functional>
#include <vector>

namespace quendel::standin {

/// Holds the replies it is attached to until the test calls `release()`; replies that reach an
/// already released gate go out at once. Thread-safe.
class Gate {
public:
    /// Lets every held reply go, and every later one through.
    void release();
    bool isReleased() const;
    /// Replies waiting at the gate right now.
    int heldCount() const;
    /// Spins the calling thread's event loop until `count` replies wait at the gate.
    bool waitUntilHeld(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    /// Held replies whose client closed the connection before the gate opened.
    int abandonedCount() const;
    /// Spins the calling thread's event loop until `count` held replies were abandoned.
    bool waitUntilAbandoned(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    /// Runs `resume` (on the releasing thread) once the gate is released; at once when it already is.
    void hold(std::function<void()> resume);
    /// Server side: the client of a reply held here closed its connection.
    void noteAbandoned();

private:
    mutable QMutex m_mutex;
    bool m_released = false;
    int m_abandoned = 0;
    std::vector<std::function<void()>> m_held;
};

} // namespace quendel::standin
