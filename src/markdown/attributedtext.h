#pragma once

#include <QFlags>
#include <QList>
#include <QString>

namespace quendel {

/// What inline Markdown made of a stretch of text.
enum class InlineIntent {
    Emphasized = 0x1,
    StronglyEmphasized = 0x2,
    Code = 0x4,
    Strikethrough = 0x8,
};
Q_DECLARE_FLAGS(InlineIntents, InlineIntent)
Q_DECLARE_OPERATORS_FOR_FLAGS(InlineIntents)

/// A stretch of text with one set of inline attributes.
struct InlineRun {
    QString text;
    InlineIntents intents;
    /// The address as written; empty when the run is not a link.
    QString link;

    bool sameAttributes(const InlineRun &other) const { return intents == other.intents && link == other.link; }
    bool operator==(const InlineRun &) const = default;
};

/// Text as a list of runs; neighbouring runs always differ in their attributes, so two texts with
/// the same characters and attributes compare equal.
class AttributedText {
public:
    AttributedText() = default;
    /// The text without attributes.
    explicit AttributedText(const QString &plain);

    const QList<InlineRun> &runs() const { return m_runs; }
    QString plainText() const;
    qsizetype length() const;
    bool isEmpty() const { return m_runs.isEmpty(); }

    /// Adds a run at the end, merged into the last one when their attributes are equal.
    void append(const InlineRun &run);

    bool operator==(const AttributedText &) const = default;

private:
    QList<InlineRun> m_runs;
};

/// The characters of an attributed text without their attributes.
QString plainTextOfAttributedString(const AttributedText &text);

} // namespace quendel
