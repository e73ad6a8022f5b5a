#pragma once

#include "core/error.h"

namespace quendel {

/// The desktop notification service could not be reached or refused a call.
class DesktopNotificationError : public Error {
public:
    DesktopNotificationError(QString dbusErrorName, QString message);

    QString dbusErrorName() const { return m_name; }

    QString localizationKey() const override;
    QString defaultText() const override;

private:
    QString m_name;
    QString m_message;
};

} // namespace quendel
