#pragma once

#include "standin/standinserver.h"

#include <QStringList>
#include <nlohmann/json.hpp>
#include <string>

namespace quendel::standin {

/// The transcript chat service of demo mode: POST /chat answers a signed-in client with a
/// server-sent stream that writes the demo answer word by word over about two seconds, each word
/// a {"delta": …} data line, then "[DONE]". A blank question gets a 400.
void installChatRoutes(StandinServer &server);

/// The demo answer to `question`, quoting the demo transcript's own words, as the pieces the
/// stream writes one by one (each with its trailing space or line break).
QStringList demoChatAnswerPieces(const QString &question);

/// The chat a demo transcript titled `title` already holds at the service: one question, one answer.
nlohmann::json demoChatHistory(const std::string &title);

} // namespace quendel::standin
