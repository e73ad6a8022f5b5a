#pragma once

#include "core/error.h"

#include <QString>

namespace quendel {

/// A local file or folder that could not be created or written.
class FileWriteError : public Error {
public:
    FileWriteError(QString path, QString reason);

    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }

    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;

private:
    QString m_path;
    QString m_reason;
};

} // namespace quendel
