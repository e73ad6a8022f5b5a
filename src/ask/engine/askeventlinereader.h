#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace quendel::ask {

/// The line protocol of a run's event stream, one connection at a time: an "event:" line names
/// the event (spaces and tabs trimmed), and the next "data:" line completes it. A "data:" line
/// with no name pending, empty lines and every other line are ignored; an empty line does not
/// clear a pending name, only a completed event does.
class AskEventLineReader {
public:
    struct Event {
        QString name;
        /// The rest of the "data:" line, untrimmed.
        QByteArray data;
    };

    /// Reads one line without its terminator; gives the event it completes.
    std::optional<Event> take(QByteArrayView line);

private:
    QString m_name;
};

} // namespace quendel::ask
