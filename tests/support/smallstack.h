#pragma once

#include <QThread>
#include <functional>
#include <memory>

namespace quendel::test {

/// Runs `work` on a thread of its own whose stack is `stackBytes` (1 MiB unless told), as a build
/// with a small stack would, and waits for it. A walk that used the call stack for each level of
/// nesting crashes the test here.
inline void runOnSmallStack(const std::function<void()> &work, uint stackBytes = 1024 * 1024)
{
    const std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(stackBytes);
    thread->start();
    thread->wait();
}

} // namespace quendel::test
