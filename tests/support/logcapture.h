#pragma once

#include <QString>
#include <QStringList>

namespace quendel::test {

/// The application log lines written from its creation on.
class LogCapture {
public:
    enum class OtherThreads {
        /// Reads what the log file holds now; the event loop does not run.
        Ignore,
        /// Lets the event loop run briefly before each read, so lines that other threads handed to
        /// the main thread (logAsync) are in.
        Include,
    };

    explicit LogCapture(OtherThreads otherThreads = OtherThreads::Ignore);

    /// Everything logged since creation, once the log file has caught up.
    QString text() const;
    QStringList lines() const;
    /// The lines since creation that contain `fragment`.
    QStringList linesContaining(const QString &fragment) const;

private:
    void catchUp() const;
    static quint64 fileIdentity(const QString &path);

    OtherThreads m_otherThreads;
    qint64 m_start = 0;
    quint64 m_file = 0;
};

} // namespace quendel::test
