#include "markdown/renderedtext.h"

#include "markdown/citationmarkers.h"

#include <QFontDatabase>

namespace quendel {
namespace {

// The number of a pill candidate: a run linked to "quendel-citation://n" reading "[n]".
QString pillNumber(const InlineRun &run)
{
    const QString prefix = citationScheme.toString() + QStringLiteral("://");
    if (!run.link.startsWith(prefix))
        return {};
    const QString number = run.link.mid(prefix.size());
    const bool decimal = !number.isEmpty()
                         && std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return decimal && run.text == u'[' + number + u']' ? number : QString();
}

QTextLayout::FormatRange range(qsizetype start, qsizetype length, const QTextCharFormat &format)
{
    return {int(start), int(length), format};
}

} // namespace

QString RenderedText::linkAt(qsizetype position) const
{
    for (const LinkSpan &span : links) {
        if (position >= span.start && position < span.start + span.length)
            return span.link;
    }
    return {};
}

int RenderedText::pillAt(qsizetype position) const
{
    for (int i = 0; i < pills.size(); ++i) {
        if (position >= pills.at(i).start && position < pills.at(i).start + pills.at(i).length)
            return i;
    }
    return -1;
}

QString pillText(const QString &number)
{
    return QStringLiteral("\u2009\u00A0\u00A0") + number + QStringLiteral("\u00A0\u00A0\u2009\u200B");
}

QFont pillFont(const QFont &body)
{
    QFont font = body;
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    font.setItalic(false);
    return font;
}

QFont codeFont(const QFont &body)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, qRound(body.pixelSize() * 14.0 / 15.0)));
    font.setWeight(QFont::Normal);
    return font;
}

RenderedText renderAttributedText(const AttributedText &text, const TextStyle &style)
{
    RenderedText rendered;
    for (const InlineRun &run : text.runs()) {
        const qsizetype start = rendered.text.size();
        const QString number = pillNumber(run);
        if (!number.isEmpty()) {
            const QString pill = pillText(number);
            rendered.text += pill;
            QTextCharFormat format;
            format.setFont(pillFont(style.body));
            // Drawn over by the capsule and its number; the characters keep the place and the selection.
            format.setForeground(Qt::transparent);
            rendered.formats.append(range(start, pill.size(), format));
            rendered.links.append({start + 1, pill.size() - 3, run.link});
            rendered.pills.append({start + 1, pill.size() - 3, number});
            continue;
        }
        rendered.text += run.text;
        QFont font = run.intents.testFlag(InlineIntent::Code) ? codeFont(style.body) : style.body;
        if (run.intents.testFlag(InlineIntent::StronglyEmphasized) && !run.intents.testFlag(InlineIntent::Code))
            font.setWeight(QFont::DemiBold);
        if (run.intents.testFlag(InlineIntent::Emphasized))
            font.setItalic(true);
        if (run.intents.testFlag(InlineIntent::Strikethrough))
            font.setStrikeOut(true);
        QTextCharFormat format;
        format.setFont(font);
        if (!run.link.isEmpty()) {
            format.setForeground(style.linkColor);
            rendered.links.append({start, run.text.size(), run.link});
        }
        rendered.formats.append(range(start, run.text.size(), format));
    }
    return rendered;
}

} // namespace quendel
