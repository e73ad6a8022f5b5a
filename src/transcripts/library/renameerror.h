#pragma once

#include "core/error.h"

namespace quendel {

/// A rename the library refuses before asking the service: 403 when the workspace role may not
/// edit the transcript, 400 for an empty headline.
class RenameError : public Error {
public:
    static RenameError editDenied();
    static RenameError emptyHeadline();

    /// "Quendel.Rename".
    static QString domain();
    int code() const { return m_code; }
    QString localizationKey() const override { return m_key; }
    QString defaultText() const override { return m_text; }

private:
    RenameError(int code, QString key, QString text);

    int m_code;
    QString m_key;
    QString m_text;
};

} // namespace quendel
