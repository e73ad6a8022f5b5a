#pragma once

#include "ask/engine/askcitation.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The citation a clicked link of an answer stands for: a "quendel-citation://<number>" link
/// (the number may carry a sign) whose number one of `citations` has; nothing for any other link.
std::optional<ask::AskCitation> citationForLink(const QString &link, const QList<ask::AskCitation> &citations);

/// Opens a link of an answer that is no citation of it with the desktop, when it is an http,
/// https or mailto address; any other link (a file, a script, an unresolved citation) is dropped.
void openAnswerLink(const QString &link);

} // namespace quendel
