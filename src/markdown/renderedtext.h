#pragma once

#include "markdown/attributedtext.h"

#include <QFont>
#include <QTextLayout>

namespace quendel {

/// A link's characters in a rendered text.
struct LinkSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    QString link;
};

/// The characters of one citation pill: two no-break spaces, the number, two no-break spaces.
struct CitationPill {
    qsizetype start = 0;
    qsizetype length = 0;
    QString number;
};

/// Attributed text turned into characters and formats for a `QTextLayout`: fonts by intent, links
/// in the link colour, and every citation link ("[n]" linked to "quendel-citation://n") replaced by
/// pill text whose glyphs are transparent, for the view to paint a capsule and number over.
struct RenderedText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<LinkSpan> links;
    QList<CitationPill> pills;

    /// The link at a character position, empty when there is none.
    QString linkAt(qsizetype position) const;
    /// The pill holding a character position, or -1.
    int pillAt(qsizetype position) const;
};

/// The fonts and colour one render uses.
struct TextStyle {
    QFont body;
    QColor linkColor;
};

QString pillText(const QString &number);
/// The 10 px medium font the pill characters take, whatever the body size.
QFont pillFont(const QFont &body);
/// Inline code at 14/15 of the body size, regular weight.
QFont codeFont(const QFont &body);
/// Makes the formats of `style` on the main thread, where the system's fixed font is at hand: a render
/// in that style may then run on any thread.
void prepareTextStyle(const TextStyle &style);
/// Safe on any thread once `style` is prepared (a render on the main thread prepares it itself).
RenderedText renderAttributedText(const AttributedText &text, const TextStyle &style);

} // namespace quendel
