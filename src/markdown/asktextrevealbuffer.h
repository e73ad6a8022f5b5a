#pragma once

#include <QString>
#include <QStringList>

namespace quendel {

/// The characters (grapheme clusters) of a text being revealed, how many are shown, and the
/// fraction of a character earned but not yet shown. Paces at the backlog over 0.3 s, at least
/// 60 characters a second, crediting at most 1/30 s per step.
class AskTextRevealBuffer {
public:
    /// Replaces the text. With `keepPrefix` the shown part stays as far as it still agrees with
    /// the new text (a new or wholly revised text shows its first character at once); without it
    /// everything is shown.
    void setTarget(const QString &text, bool keepPrefix);
    /// Reveals what `elapsedSeconds` earned.
    void advance(double elapsedSeconds);

    qint64 visibleCount() const { return m_visibleCount; }
    qint64 count() const { return m_ends.size(); }
    double credit() const { return m_credit; }
    bool isComplete() const { return m_visibleCount >= count(); }
    /// The shown characters, as written.
    QString visibleText() const;

    /// The grapheme clusters of a text.
    static QStringList characters(const QString &text);

private:
    QString m_text;
    QList<qsizetype> m_ends; // where each character ends in m_text; grows with the text, amortised
    qint64 m_visibleCount = 0;
    double m_credit = 0;
};

} // namespace quendel
