#pragma once

#include "core/error.h"

#include <QString>

namespace quendel {

/// The disk that holds the recordings is full, so a recording could not be finished; its tracks
/// stay in `folder` for a later try.
class StorageFullError : public Error {
public:
    explicit StorageFullError(QString folder)
        : m_folder(std::move(folder))
    {
    }

    QString folder() const { return m_folder; }
    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;

    /// Whether the disk that holds `folder` has no room left for a recording to be finished.
    static bool isFull(const QString &folder);

private:
    QString m_folder;
};

} // namespace quendel
