#pragma once

#include "markdown/attributedtext.h"

#include <QUrl>
#include <optional>

namespace quendel::markdown {

/// Inline Markdown (emphasis, strong, code spans, strikethrough, links, autolinks, escapes) as
/// runs, with white space and line breaks kept as written. Unmatched markers stay literal text.
/// A link survives only when `allowsLinks` is on and its scheme is http, https or mailto.
AttributedText inlineAttributedText(const QString &text, bool allowsLinks);

/// Block and inline Markdown read as a whole document, as plain text: what an answer says to
/// assistive technology. Blocks are read as the views draw them, one per line (table cells apart by
/// tabs), in time linear in the text; tags and everything else the views show as text are kept.
AttributedText fullMarkdownAttributedText(const QString &text);

/// Whether a link with this address may stay a link in rendered text.
bool isAllowedLinkScheme(const QString &link);

/// The address a click on `link` opens, or none when its scheme is not allowed. A mailto address
/// keeps only its "to", "subject" and "body" parameters, its recipients end before any encoded
/// "?" and it has no fragment, so a link in outside text cannot make the mail client attach a file
/// or copy someone in.
std::optional<QUrl> openableLinkAddress(const QString &link);

} // namespace quendel::markdown
