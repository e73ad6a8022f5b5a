#pragma once

#include "api/models/transcriptutterance.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel::test {

inline TranscriptUtterance utterance(const QString &speaker, const QString &text, std::optional<qint64> start = std::nullopt,
                                     std::optional<qint64> end = std::nullopt)
{
    return {speaker, text, start, end};
}

/// `count` utterances "S<i>" saying a sentence that names them, long enough to wrap in narrow rows.
inline QList<TranscriptUtterance> numberedUtterances(int count, int speakers = 3)
{
    QList<TranscriptUtterance> list;
    for (int i = 0; i < count; ++i)
        list.append(utterance(QStringLiteral("S%1").arg(i % speakers), QStringLiteral("Utterance %1 says something worth reading about the plan for week %2.").arg(i).arg(i % 52), qint64(i) * 4000, qint64(i) * 4000 + 3500));
    return list;
}

} // namespace quendel::test
