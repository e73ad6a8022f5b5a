#pragma once

#include "markdown/attributedtext.h"

#include <QList>

namespace quendel {

/// The scheme of the addresses that citation markers link to ("quendel-citation://3").
inline constexpr QStringView citationScheme = u"quendel-citation";

QString citationLink(int number);

/// One inline block of an answer with every "[n]" whose n is a cited number linked to
/// `citationLink(n)`, except markers inside inline code or inside the text of another link.
AttributedText linkCitationMarkers(const QString &markdown, const QList<int> &citationNumbers);

} // namespace quendel
