#include "recording/conversion/ffmpegprogressparser.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <utility>

namespace quendel {

namespace {

// The keys of ffmpeg's progress blocks (5.1 and later); per-stream keys such as "stream_0_0_q" and
// "stream_0_0_psnr_y" are matched by their prefix. Any other key=value line is error text.
const QStringList progressKeys{
    QStringLiteral("frame"),       QStringLiteral("fps"),         QStringLiteral("bitrate"),
    QStringLiteral("total_size"),  QStringLiteral("out_time_us"), QStringLiteral("out_time_ms"),
    QStringLiteral("out_time"),    QStringLiteral("dup_frames"),  QStringLiteral("drop_frames"),
    QStringLiteral("speed"),       QStringLiteral("progress")};

bool isProgressKey(const QString &key)
{
    static const QRegularExpression streamKey(QStringLiteral("^stream_[0-9]+_[0-9]+_[a-z_]+$"));
    return progressKeys.contains(key) || streamKey.match(key).hasMatch();
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<double> readNumber(const QString &text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "nan" and "inf" read as numbers, but no time is made of them.
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

} // namespace

FfmpegProgressParser::FfmpegProgressParser(std::optional<double> totalDuration)
    : m_totalDuration(totalDuration)
{
}

QList<FfmpegProgressParser::Sample> FfmpegProgressParser::consume(const QByteArray &bytes)
{
    QList<Sample> samples;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', from);
        const qsizetype end = feed < 0 ? bytes.size() : feed;
        if (!m_lineCut) {
            const qsizetype room = maxLineBytes - m_lineBuffer.size();
            m_lineBuffer += bytes.mid(from, std::min(end - from, room));
            m_lineCut = end - from > room;
        }
        from = end + 1;
        if (feed < 0)
            break;
        m_lineCut = false;
        const std::optional<QString> line = decodeUtf8(std::exchange(m_lineBuffer, {}));
        if (!line)
            continue;
        const QString trimmed = line->trimmed();
        if (trimmed.isEmpty() || parseProgressLine(trimmed, samples))
            continue;
        appendErrorText(*line + QLatin1Char('\n'));
    }
    return samples;
}

void FfmpegProgressParser::finish()
{
    if (!m_lineBuffer.isEmpty()) {
        if (const std::optional<QString> rest = decodeUtf8(m_lineBuffer))
            appendErrorText(*rest);
    }
    m_lineBuffer.clear();
    m_lineCut = false;
}

void FfmpegProgressParser::appendErrorText(const QString &text)
{
    m_errorOutput += text;
    if (m_errorOutput.size() <= maxErrorOutputLength)
        return;
    // The latest lines tell why ffmpeg ended; older ones go, whole.
    qsizetype cut = m_errorOutput.size() - maxErrorOutputLength;
    const qsizetype lineStart = m_errorOutput.indexOf(QLatin1Char('\n'), cut - 1);
    if (lineStart >= 0)
        cut = lineStart + 1;
    m_errorOutput.remove(0, cut);
}

bool FfmpegProgressParser::parseProgressLine(const QString &line, QList<Sample> &samples)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals <= 0 || equals == line.size() - 1)
        return false;
    const QString key = line.left(equals);
    const QString value = line.mid(equals + 1);
    if (!isProgressKey(key))
        return false;

    if (key == QLatin1String("out_time_ms")) {
        if (const std::optional<double> micros = readNumber(value))
            report(false, *micros / 1'000'000.0, samples);
    } else if (key == QLatin1String("out_time")) {
        if (const std::optional<double> time = parseClockTime(value))
            report(false, *time, samples);
    } else if (key == QLatin1String("progress") && value == QLatin1String("end")) {
        report(true, m_totalDuration.value_or(m_lastProgressTime), samples);
    }
    return true;
}

std::optional<double> FfmpegProgressParser::parseClockTime(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    const auto piece = [&](int index) { return readNumber(pieces[index]).value_or(0); };
    // Finite pieces can still add up to infinity or NaN (1e308 hours less 1e308 minutes).
    const double time = piece(0) * 3600 + piece(1) * 60 + piece(2);
    if (!std::isfinite(time))
        return std::nullopt;
    return time;
}

void FfmpegProgressParser::report(bool force, double time, QList<Sample> &samples)
{
    double fraction = -1;
    if (m_totalDuration && *m_totalDuration > 0)
        fraction = std::clamp(time / *m_totalDuration, 0.0, 1.0);
    // Between samples less than a quarter second of media apart, only a visible move of the bar counts.
    if (!force && time - m_lastProgressTime < 0.25
        && (fraction < 0 || std::abs(fraction - m_lastProgressFraction) < 0.01))
        return;
    m_lastProgressTime = time;
    m_lastProgressFraction = fraction;
    samples.append({fraction, time});
}

} // namespace quendel
