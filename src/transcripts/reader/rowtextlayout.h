#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>

namespace quendel {

/// The row text's type: 15 px with 4 px of extra leading between lines.
namespace rowtext {
inline constexpr qreal fontPixelSize = 15;
inline constexpr qreal lineSpacing = 4;
/// Space of a row above its text (speaker line) and below it.
inline constexpr qreal topInset = 28;
inline constexpr qreal bottomInset = 8;
/// Indent of the text from the row's left edge.
inline constexpr qreal leftInset = 16;
} // namespace rowtext

/// The font of row texts.
QFont rowTextFont();
/// The font of speaker names: 13 px, medium.
QFont speakerNameFont();

/// `text` laid out as a row shows it, in lines of at most `width` (at least 1) logical pixels. The
/// same layout measures a row and paints it, so measured and painted heights cannot drift. Recent
/// layouts are kept, so a row measured just before it is shown is not laid out twice.
std::shared_ptr<const QTextLayout> rowTextLayout(const QString &text, qreal width);

/// The height of a layout's lines including the leading between them (0 without lines).
qreal rowTextHeight(const QTextLayout &layout);

/// The band height of a row whose text is `text`, in a row `rowWidth` wide: ceil(text height) + 36.
qreal rowBandHeight(const QString &text, qreal rowWidth);

} // namespace quendel
