#include "recording/conversion/ffmpegprogressparser.h"

#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace quendel {

namespace {

// ffmpeg's progress block; any other key=value line is error text.
const QStringList progressKeys{
    QStringLiteral("frame"),       QStringLiteral("fps"),      QStringLiteral("bitrate"),
    QStringLiteral("total_size"),  QStringLiteral("out_time_ms"), QStringLiteral("out_time"),
    QStringLiteral("dup_frames"),  QStringLiteral("drop_frames"), QStringLiteral("speed"),
    QStringLiteral("progress")};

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
    m_lineBuffer += bytes;
    qsizetype end;
    while ((end = m_lineBuffer.indexOf('\n')) >= 0) {
        const QByteArray raw = m_lineBuffer.left(end);
        m_lineBuffer.remove(0, end + 1);
        const std::optional<QString> line = decodeUtf8(raw);
        if (!line)
            continue;
        const QString trimmed = line->trimmed();
        if (trimmed.isEmpty() || parseProgressLine(trimmed, samples))
            continue;
        m_errorOutput += *line + QLatin1Char('\n');
    }
    return samples;
}

void FfmpegProgressParser::finish()
{
    if (!m_lineBuffer.isEmpty()) {
        if (const std::optional<QString> rest = decodeUtf8(m_lineBuffer))
            m_errorOutput += *rest;
    }
    m_lineBuffer.clear();
}

bool FfmpegProgressParser::parseProgressLine(const QString &line, QList<Sample> &samples)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals <= 0 || equals == line.size() - 1)
        return false;
    const QString key = line.left(equals);
    const QString value = line.mid(equals + 1);
    if (!progressKeys.contains(key))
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
    return piece(0) * 3600 + piece(1) * 60 + piece(2);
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
