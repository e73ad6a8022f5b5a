#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// Reads what ffmpeg writes to standard error when run with "-progress pipe:2": progress lines
/// become throttled progress samples, every other non-blank line is kept as error output.
class FfmpegProgressParser {
public:
    struct Sample {
        /// Media time reached ÷ total duration, clamped to 0…1; -1 when the duration is unknown.
        double fraction;
        /// Media time reached, in seconds.
        double timeSeconds;
        bool operator==(const Sample &) const = default;
    };

    explicit FfmpegProgressParser(std::optional<double> totalDuration);

    /// Takes the next bytes of standard error; returns the samples that passed the throttle, in order.
    QList<Sample> consume(const QByteArray &bytes);
    /// At the end of the stream: an unterminated last line joins the error output unchanged.
    void finish();

    /// The most of ffmpeg's error text that is kept, in characters: the latest lines.
    static constexpr qsizetype maxErrorOutputLength = 16'384;
    /// The longest line that is read; the rest of a longer one is dropped.
    static constexpr qsizetype maxLineBytes = 4'096;

    /// ffmpeg's diagnostics: every non-blank line that was no progress line, each with its line
    /// feed, plus the unterminated last line; of more than `maxErrorOutputLength` characters the
    /// latest whole lines.
    QString errorOutput() const { return m_errorOutput; }

    /// "HH:MM:SS.frac" in seconds; a piece that does not read counts as 0; nothing unless three pieces.
    static std::optional<double> parseClockTime(const QString &text);

private:
    bool parseProgressLine(const QString &line, QList<Sample> &samples);
    void report(bool force, double time, QList<Sample> &samples);
    void appendErrorText(const QString &text);

    std::optional<double> m_totalDuration;
    QByteArray m_lineBuffer;
    /// The buffered line reached `maxLineBytes`: bytes up to its line feed are dropped.
    bool m_lineCut = false;
    QString m_errorOutput;
    double m_lastProgressTime = 0;
    double m_lastProgressFraction = -1;
};

} // namespace quendel
