#include "ui/design/symbols.h"

#include "core/applog.h"
#include "ui/design/iconfont.h"
#include "ui/design/theme.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <unordered_map>
#include <variant>

namespace quendel {

namespace {

struct SymbolEntry {
    const char *name;
    IconGlyph glyph;
};

constexpr IconSet fa = IconSet::ForkAwesome;
constexpr IconSet mdi = IconSet::MaterialDesign;

// The symbol names the screens use, each with the glyph that stands for it.
constexpr SymbolEntry symbolTable[] = {
    {"apple.logo", {fa, 0xF179}},
    {"archivebox", {fa, 0xF187}},
    {"arrow.clockwise", {fa, 0xF01E}},
    {"arrow.down.circle", {fa, 0xF01A}},
    {"arrow.up", {fa, 0xF062}},
    {"arrow.up.left.and.arrow.down.right", {fa, 0xF065}},
    {"arrow.up.right", {mdi, 0xF05C}},
    {"arrow.up.right.square", {fa, 0xF14C}},
    {"arrow.uturn.backward", {fa, 0xF0E2}},
    {"atom", {fa, 0xF0C3}},
    {"bell.slash", {fa, 0xF1F7}},
    {"book.closed", {fa, 0xF02D}},
    {"bookmark", {fa, 0xF097}},
    {"bookmark.fill", {fa, 0xF02E}},
    {"briefcase", {fa, 0xF0B1}},
    {"bubble.left.and.bubble.right", {fa, 0xF0E6}},
    {"building.2", {fa, 0xF0F7}},
    {"calendar", {fa, 0xF073}},
    {"calendar.badge.checkmark", {fa, 0xF274}},
    {"calendar.badge.plus", {fa, 0xF271}},
    {"chart.line.uptrend.xyaxis", {fa, 0xF201}},
    {"checklist", {fa, 0xF0AE}},
    {"checkmark", {fa, 0xF00C}},
    {"checkmark.circle", {fa, 0xF05D}},
    {"checkmark.circle.fill", {fa, 0xF058}},
    {"checkmark.seal", {fa, 0xF0A3}},
    {"checkmark.shield", {fa, 0xF132}},
    {"chevron.down", {fa, 0xF078}},
    {"chevron.left", {fa, 0xF053}},
    {"chevron.left.forwardslash.chevron.right", {fa, 0xF121}},
    {"chevron.right", {fa, 0xF054}},
    {"chevron.up", {fa, 0xF077}},
    {"chevron.up.chevron.down", {fa, 0xF0DC}},
    {"circle", {fa, 0xF10C}},
    {"clock", {fa, 0xF017}},
    {"clock.arrow.circlepath", {fa, 0xF1DA}},
    {"creditcard", {fa, 0xF09D}},
    {"display", {fa, 0xF108}},
    {"doc.on.doc", {fa, 0xF0C5}},
    {"doc.richtext", {fa, 0xF1EA}},
    {"doc.text", {fa, 0xF0F6}},
    {"doc.text.image", {fa, 0xF1C5}},
    {"ellipsis", {fa, 0xF141}},
    {"ellipsis.circle", {mdi, 0xF1D8}},
    {"envelope", {fa, 0xF003}},
    {"exclamationmark.circle", {fa, 0xF06A}},
    {"exclamationmark.circle.fill", {fa, 0xF06A}},
    {"exclamationmark.triangle", {fa, 0xF071}},
    {"exclamationmark.triangle.fill", {fa, 0xF071}},
    {"flag", {fa, 0xF024}},
    {"folder", {fa, 0xF114}},
    {"folder.badge.person.crop", {mdi, 0xF24C}},
    {"folder.badge.plus", {mdi, 0xF257}},
    {"g.circle", {fa, 0xF1A0}},
    {"gearshape", {fa, 0xF013}},
    {"globe", {fa, 0xF0AC}},
    {"graduationcap", {fa, 0xF19D}},
    {"hand.thumbsdown", {fa, 0xF088}},
    {"hand.thumbsup", {fa, 0xF087}},
    {"headphones", {fa, 0xF025}},
    {"heart", {fa, 0xF08A}},
    {"info.circle", {fa, 0xF05A}},
    {"key", {fa, 0xF084}},
    {"lightbulb", {fa, 0xF0EB}},
    {"link", {fa, 0xF0C1}},
    {"list.bullet.indent", {fa, 0xF03C}},
    {"lock", {fa, 0xF023}},
    {"window", {fa, 0xF2D0}},
    {"magnifyingglass", {fa, 0xF002}},
    {"mappin", {fa, 0xF041}},
    {"mappin.and.ellipse", {fa, 0xF276}},
    {"mic", {fa, 0xF130}},
    {"minus", {fa, 0xF068}},
    {"minus.circle", {fa, 0xF056}},
    {"note.text", {fa, 0xF24A}},
    {"paperplane", {fa, 0xF1D9}},
    {"paperplane.fill", {fa, 0xF1D8}},
    {"pause.fill", {fa, 0xF04C}},
    {"pencil.tip", {fa, 0xF040}},
    {"person", {fa, 0xF2C0}},
    {"person.2", {fa, 0xF0C0}},
    {"person.2.badge.gearshape", {mdi, 0xF631}},
    {"person.crop.circle", {fa, 0xF2BE}},
    {"person.crop.circle.badge.exclamationmark", {mdi, 0xF005}},
    {"person.fill", {fa, 0xF007}},
    {"pin", {fa, 0xF08D}},
    {"play.fill", {fa, 0xF04B}},
    {"plus", {fa, 0xF067}},
    {"quote.opening", {fa, 0xF10D}},
    {"record.circle", {fa, 0xF192}},
    {"record.circle.fill", {mdi, 0xF44A}},
    {"rectangle.on.rectangle", {fa, 0xF24D}},
    {"rectangle.portrait.and.arrow.right", {fa, 0xF08B}},
    {"rectangle.stack", {mdi, 0xF638}},
    {"sidebar.left", {fa, 0xF0DB}},
    {"slider.horizontal.3", {fa, 0xF1DE}},
    {"sparkles", {fa, 0xF0D0}},
    {"speaker.slash.fill", {fa, 0xF026}},
    {"speaker.wave.1.fill", {fa, 0xF027}},
    {"speaker.wave.2.fill", {fa, 0xF028}},
    {"speaker.wave.3.fill", {fa, 0xF028}},
    {"square.and.arrow.up", {fa, 0xF045}},
    {"square.and.pencil", {fa, 0xF044}},
    {"square.grid.2x2", {fa, 0xF009}},
    {"square.on.square", {fa, 0xF24D}},
    {"square.stack.3d.up", {mdi, 0xF328}},
    {"star", {fa, 0xF006}},
    {"star.fill", {fa, 0xF005}},
    {"stop.circle", {fa, 0xF28E}},
    {"stop.fill", {fa, 0xF04D}},
    {"tag", {fa, 0xF02B}},
    {"target", {fa, 0xF140}},
    {"text.alignleft", {fa, 0xF036}},
    {"text.bubble", {fa, 0xF27B}},
    {"text.justify.left", {fa, 0xF039}},
    {"text.magnifyingglass", {mdi, 0xF21E}},
    {"text.quote", {fa, 0xF10E}},
    {"trash", {fa, 0xF014}},
    {"tray", {fa, 0xF01C}},
    {"video", {fa, 0xF03D}},
    {"waveform", {mdi, 0xF430}},
    {"xmark", {fa, 0xF00D}},
    {"xmark.circle.fill", {fa, 0xF057}},
};

const std::unordered_map<QString, IconGlyph> &symbolMap()
{
    static const auto map = [] {
        std::unordered_map<QString, IconGlyph> result;
        for (const auto &entry : symbolTable)
            result.emplace(QString::fromLatin1(entry.name), entry.glyph);
        return result;
    }();
    return map;
}

void reportMissing(const QString &name)
{
    static QSet<QString> reported;
    if (reported.contains(name))
        return;
    reported.insert(name);
    log(QStringLiteral("No icon for the symbol \"") + name + QStringLiteral("\"; a placeholder stands in."),
        AppLogLevel::Warning, QStringLiteral("ui"));
}

void paintPlaceholder(QPainter &painter, const QRectF &rect, const QColor &color, qreal pixelSize)
{
    const qreal side = qMax<qreal>(4.0, pixelSize * 0.9);
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    QPen pen(color, qMax<qreal>(1.0, side / 12));
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), side / 6, side / 6);
    QFont mark = painter.font();
    mark.setPixelSize(qMax(1, qRound(side * 0.7)));
    mark.setBold(true);
    painter.setFont(mark);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
}

/// Paints the symbol afresh for every size and device pixel ratio asked of the icon.
class SymbolIconEngine : public QIconEngine {
public:
    using Colour = std::variant<QColor, DynamicColor>;

    SymbolIconEngine(QString name, Colour color)
        : m_name(std::move(name))
        , m_color(std::move(color))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = std::holds_alternative<QColor>(m_color) ? std::get<QColor>(m_color)
                                                              : Theme::shared().color(std::get<DynamicColor>(m_color));
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.45f);
        symbols::paint(*painter, rect, m_name, color, rect.height() * 0.85);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // QIcon hands the size in device pixels.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap result(size);
        result.setDevicePixelRatio(scale);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(0, 0), (QSizeF(size) / scale).toSize()), mode, state);
        return result;
    }

    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_color); }

private:
    QString m_name;
    Colour m_color;
};

} // namespace

QString IconGlyph::text() const
{
    return QString::fromUcs4(&codePoint, 1);
}

namespace symbols {

std::optional<IconGlyph> glyph(const QString &name)
{
    const auto &map = symbolMap();
    const auto it = map.find(name);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

QStringList names()
{
    QStringList result;
    for (const auto &entry : symbolTable)
        result << QString::fromLatin1(entry.name);
    return result;
}

QFont font(IconSet set, qreal pixelSize)
{
    registerIconFont();
    QFont result(set == IconSet::ForkAwesome ? QStringLiteral("forkawesome") : QStringLiteral("Material Design Icons"));
    result.setPixelSize(qMax(1, qRound(pixelSize)));
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color, qreal pixelSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (const auto found = glyph(name)) {
        painter.setFont(font(found->set, pixelSize));
        painter.setPen(color);
        painter.drawText(rect, Qt::AlignCenter, found->text());
    } else {
        reportMissing(name);
        paintPlaceholder(painter, rect, color, pixelSize);
    }
    painter.restore();
}

QIcon icon(const QString &name, const QColor &color)
{
    return QIcon(new SymbolIconEngine(name, color));
}

QIcon icon(const QString &name, const DynamicColor &color)
{
    return QIcon(new SymbolIconEngine(name, color));
}

} // namespace symbols

} // namespace quendel
