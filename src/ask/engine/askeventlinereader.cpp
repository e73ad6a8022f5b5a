/*
 * Pairs the "event:" and "data:" lines of a stream into events. The name is held between calls, so
 * a reader must be given the lines in order.
 */
#include "ask/engine/askeventlinereader.h"

namespace quendel::ask {

namespace {

QByteArrayView trimmedSpacesAndTabs(QByteArrayView text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

std::optional<AskEventLineReader::Event> AskEventLineReader::take(QByteArrayView line)
{
    if (line.startsWith("event:")) {
        m_name = QString::fromUtf8(trimmedSpacesAndTabs(line.sliced(6)));
        return std::nullopt;
    }
    if (line.startsWith("data:") && !m_name.isEmpty()) {
        // The exchange clears the name as it hands it over, so a second "data:" line gives no
        // event. The bytes are copied because the line is only a view.
        Event event{std::exchange(m_name, QString()), line.sliced(5).toByteArray()};
        return event;
    }
    return std::nullopt;
}

} // namespace quendel::ask
