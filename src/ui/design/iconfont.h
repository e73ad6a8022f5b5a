#pragma once

#include "ui/design/symbols.h"

#include <QStringList>
#include <array>
#include <QWidget>
#include <optional>

namespace quendel {

/// The icons known by their glyph code point in the original icon font; the raw value is that
/// one-character text. The shipped free font has other code points, so each case is drawn through
/// `fontAwesomeGlyph`.
enum class FontAwesomeIcon : char32_t {
    magnifyingGlass = 0xF002,
    circleXmark = 0xF057,
    arrowRotateRight = 0xF01E,
    arrowsRotate = 0xF021,
    message = 0xF27A,
    circleDot = 0xF192,
    stop = 0xF04D,
    arrowUpRightFromSquare = 0xF08E,
    rightFromBracket = 0xF2F5,
    folderOpen = 0xF07C,
    fileMagnifyingGlass = 0xF865,
    summarySparkle = 0xF890,
    translate = 0xF1AB,
    ellipsisVertical = 0xF142,
    keyboard = 0xF11C,
    faceAstonished = 0xE36B,
    magnifyingGlassWaveform = 0xE661,
    send = 0xE20A,
    back = 0xF053,
    ellipsis = 0xF141,
    copy = 0xF0C5,
    utterances = 0xE533,
    transcript = 0xF15C,
    star = 0xF005,
    thumbsUp = 0xF164,
    thumbsDown = 0xF165,
    check = 0xF00C,
    partyHorn = 0xE31B,
};

/// Every case, in declaration order.
const std::array<FontAwesomeIcon, 28> &allFontAwesomeIcons();
/// The one-character text of the icon's code point.
QString rawValue(FontAwesomeIcon icon);
/// The case whose raw value equals `text`; nothing for any other text (empty, two glyphs, a letter).
std::optional<FontAwesomeIcon> fontAwesomeIconFromRawValue(const QString &text);
/// The glyph of the shipped icon fonts that draws `icon`.
IconGlyph fontAwesomeGlyph(FontAwesomeIcon icon);

/// Registers the shipped icon fonts with the font database, once per process. A missing font
/// file is logged ("fonts", error) on every call and leaves the registration to a later call; a
/// file the font database refuses is logged once and not tried again.
class IconFontRegistration {
public:
    /// Looks for each file in `resourceRoot` + "/fonts", then at `resourceRoot` itself.
    explicit IconFontRegistration(QString resourceRoot);

    void registerFonts();
    /// True once a registration was attempted with every file present.
    bool attempted() const { return m_attempted; }
    /// Font families registered so far.
    QStringList families() const { return m_families; }

    /// The application's registration, over its compiled-in resources.
    static IconFontRegistration &shared();

private:
    QString m_root;
    bool m_attempted = false;
    QStringList m_families;
};

/// Registers the icon fonts of the application (see `IconFontRegistration`); main thread, any
/// number of calls.
void registerIconFont();

/// One icon of `FontAwesomeIcon` drawn at a size in logical pixels, in the widget's foreground
/// colour (or the colour set with `setColor`). Hidden from accessibility.
class FAIcon : public QWidget {
    Q_OBJECT
public:
    FAIcon(FontAwesomeIcon icon, qreal size, QWidget *parent = nullptr);

    FontAwesomeIcon icon() const { return m_icon; }
    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FontAwesomeIcon m_icon;
    qreal m_size;
    QColor m_color;
};

} // namespace quendel
