#pragma once

#include "core/error.h"

#include <QString>

namespace quendel {

/// A file to upload that could not be found, opened or read.
class UploadFileError : public Error {
public:
    UploadFileError(QString path, QString reason);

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
