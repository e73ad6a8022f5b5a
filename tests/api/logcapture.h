#pragma once

#include <QStringList>

namespace quendel::test {

/// The application log lines written since the capture began.
class LogCapture {
public:
    LogCapture();

    QStringList lines() const;
    /// The lines that contain `text`.
    QStringList linesContaining(const QString &text) const;

private:
    qint64 m_start = 0;
};

} // namespace quendel::test
