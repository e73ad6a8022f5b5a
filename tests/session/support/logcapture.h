#pragma once

#include <QString>
#include <QStringList>

namespace quendel::test {

/// The log lines written from its creation on (the log file is prepared if need be).
class LogCapture {
public:
    LogCapture();
    /// Everything logged since creation, once the log file has caught up.
    QString text() const;
    /// The lines since creation that contain `fragment`.
    QStringList linesContaining(const QString &fragment) const;

private:
    qint64 m_start = 0;
};

/// Adds secrets (tokens, codes, verifiers) that must never appear in any log of the test run.
void rememberSecrets(const QStringList &secrets);
/// Every secret remembered so far.
QStringList rememberedSecrets();

} // namespace quendel::test
