#pragma once

#include <QObject>
#include <QSettings>
#include <QVariant>

namespace quendel {

/// The one place preferences that other windows follow are written: it stores them in the
/// application's settings and announces each change, so a reader (the recording HUD, the settings
/// window) follows at once. Main thread.
class Preferences : public QObject {
    Q_OBJECT
public:
    /// The process-wide instance, created on first use.
    static Preferences &shared();

    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    /// Stores `value` and emits `changed` when it differs from what was stored.
    void setValue(const QString &key, const QVariant &value);

Q_SIGNALS:
    void changed(const QString &key);

private:
    Preferences() = default;
    QSettings m_settings;
};

} // namespace quendel
