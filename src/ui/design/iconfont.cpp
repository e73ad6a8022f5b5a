/*
 * Loads two icon font files into Qt's font database and paints single glyphs from them in a small
 * widget. An icon's enum value is its identity as text, converted both ways here, while a separate
 * table picks the font and code point that get drawn. Registration runs through one shared object,
 * which finds both files before it registers either and remembers that it has tried. The widget
 * keeps just its icon, size and colour, and looks the glyph up on each paint.
 */
#include "ui/design/iconfont.h"

#include "core/applog.h"
#include "ui/design/resourcefont.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function and cannot be used
// inside one.
static void initialiseIconFontResources()
{
    Q_INIT_RESOURCE(uifonts);
}

namespace quendel {

namespace {

const QString fontsCategory = QStringLiteral("fonts");
const char *const iconFontFiles[] = {"forkawesome-webfont.ttf", "materialdesignicons-webfont.ttf"};

constexpr IconSet fa = IconSet::ForkAwesome;
constexpr IconSet mdi = IconSet::MaterialDesign;

} // namespace

// A new enum case must be added here too and the size 28 raised, or fontAwesomeIconFromRawValue()
// will not find it.
const std::array<FontAwesomeIcon, 28> &allFontAwesomeIcons()
{
    using enum FontAwesomeIcon;
    static constexpr std::array<FontAwesomeIcon, 28> all{
        magnifyingGlass, circleXmark, arrowRotateRight, arrowsRotate, message, circleDot, stop,
        arrowUpRightFromSquare, rightFromBracket, folderOpen, fileMagnifyingGlass, summarySparkle, translate,
        ellipsisVertical, keyboard, faceAstonished, magnifyingGlassWaveform, send, back, ellipsis, copy, utterances,
        transcript, star, thumbsUp, thumbsDown, check, partyHorn,
    };
    return all;
}

QString rawValue(FontAwesomeIcon icon)
{
    const auto codePoint = char32_t(icon);
    return QString::fromUcs4(&codePoint, 1);
}

std::optional<FontAwesomeIcon> fontAwesomeIconFromRawValue(const QString &text)
{
    // Counts whole code points, not UTF-16 units, so a character stored as a surrogate pair still
    // counts as one.
    const auto codePoints = text.toUcs4();
    if (codePoints.size() != 1)
        return std::nullopt;
    for (const auto icon : allFontAwesomeIcons()) {
        if (char32_t(icon) == codePoints.front())
            return icon;
    }
    return std::nullopt;
}

IconGlyph fontAwesomeGlyph(FontAwesomeIcon icon)
{
    using enum FontAwesomeIcon;
    // The drawn code point may differ from the enum value: message is 0xF27A as raw text but is
    // painted as 0xF0E5.
    switch (icon) {
    case magnifyingGlass: return {fa, 0xF002};
    case circleXmark: return {fa, 0xF057};
    case arrowRotateRight: return {fa, 0xF01E};
    case arrowsRotate: return {fa, 0xF021};
    case message: return {fa, 0xF0E5};
    case circleDot: return {fa, 0xF192};
    case stop: return {fa, 0xF04D};
    case arrowUpRightFromSquare: return {fa, 0xF08E};
    case rightFromBracket: return {fa, 0xF08B};
    case folderOpen: return {fa, 0xF115};
    case fileMagnifyingGlass: return {mdi, 0xF21E};
    case summarySparkle: return {fa, 0xF0D0};
    case translate: return {fa, 0xF1AB};
    case ellipsisVertical: return {fa, 0xF142};
    case keyboard: return {fa, 0xF11C};
    case faceAstonished: return {fa, 0xF11A};
    case magnifyingGlassWaveform: return {mdi, 0xF349};
    case send: return {fa, 0xF1D8};
    case back: return {fa, 0xF053};
    case ellipsis: return {fa, 0xF141};
    case copy: return {fa, 0xF0C5};
    case utterances: return {fa, 0xF0E6};
    case transcript: return {fa, 0xF15C};
    case star: return {fa, 0xF005};
    case thumbsUp: return {fa, 0xF164};
    case thumbsDown: return {fa, 0xF165};
    case check: return {fa, 0xF00C};
    case partyHorn: return {fa, 0xF06B};
    }
    // Reached only by a value outside the listed cases, such as one cast from a number.
    return {fa, 0xF128};
}

IconFontRegistration::IconFontRegistration(QString resourceRoot)
    : m_root(std::move(resourceRoot))
{
}

IconFontRegistration &IconFontRegistration::shared()
{
    // Built on first use and never deleted, so references to it stay valid until the process ends.
    // The resources are initialised before anyone can search them.
    static IconFontRegistration *registration = [] {
        initialiseIconFontResources();
        return new IconFontRegistration(QStringLiteral(":/ui"));
    }();
    return *registration;
}

void IconFontRegistration::registerFonts()
{
    if (m_attempted)
        return;
    // Paths are gathered before anything is registered, so a missing second file leaves no first
    // font behind that a retry would register twice.
    QStringList paths;
    for (const char *file : iconFontFiles) {
        const QString name = QLatin1String(file);
        const QString inFolder = m_root + QStringLiteral("/fonts/") + name;
        const QString atTop = m_root + QLatin1Char('/') + name;
        if (QFile::exists(inFolder)) {
            paths << inFolder;
        } else if (QFile::exists(atTop)) {
            paths << atTop;
        } else {
            // Not marked as attempted: a later call looks again.
            log(QStringLiteral("Icon font missing from application resources: ") + name + QLatin1Char('.'),
                AppLogLevel::Error, fontsCategory);
            return;
        }
    }
    for (const auto &path : std::as_const(paths)) {
        const int id = addResourceFont(path);
        if (id < 0) {
            log(QStringLiteral("Failed to register icon font: the font database refused ") + path + QLatin1Char('.'),
                AppLogLevel::Error, fontsCategory);
            // One refused file does not keep the other from being registered.
            continue;
        }
        m_families << QFontDatabase::applicationFontFamilies(id);
    }
    // A refused file is not tried again.
    m_attempted = true;
}

void registerIconFont()
{
    IconFontRegistration::shared().registerFonts();
}

FAIcon::FAIcon(FontAwesomeIcon icon, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
{
    setAccessibleName(QString());
    // Clicks pass through to the widget underneath, so an icon laid over a button does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FAIcon::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize FAIcon::sizeHint() const
{
    // Leaves room around the glyph and rounds up to whole pixels: size 15 gives 19.5, so a side of
    // 20.
    const int side = qCeil(m_size * 1.3);
    return {side, side};
}

void FAIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto glyph = fontAwesomeGlyph(m_icon);
    painter.setFont(symbols::font(glyph.set, m_size));
    // An invalid colour means none was set; the palette is then read at paint time, so the icon
    // follows palette changes.
    painter.setPen(m_color.isValid() ? m_color : palette().color(foregroundRole()));
    painter.drawText(rect(), Qt::AlignCenter, glyph.text());
}

} // namespace quendel
