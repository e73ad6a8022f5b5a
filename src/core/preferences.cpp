#include "core/preferences.h"

namespace quendel {

Preferences &Preferences::shared()
{
    static auto *preferences = new Preferences;
    return *preferences;
}

QVariant Preferences::value(const QString &key, const QVariant &defaultValue) const
{
    return m_settings.value(key, defaultValue);
}

void Preferences::setValue(const QString &key, const QVariant &value)
{
    if (m_settings.contains(key) && m_settings.value(key) == value)
        return;
    m_settings.setValue(key, value);
    Q_EMIT changed(key);
}

} // namespace quendel
