#pragma once

#include <QString>
#include <exception>
#include <string>

namespace quendel {

/// Base of every error the application throws: a localization key, an English default text
/// and, through `text()`, the text in the user's language.
class Error : public std::exception {
public:
    ~Error() override = default;

    /// Key under which translations of the text are found.
    virtual QString localizationKey() const = 0;
    /// The English text with every argument filled in.
    virtual QString defaultText() const = 0;
    /// The text to show: the translation when there is one, else the English default.
    virtual QString text() const;
    /// True for abandoned work, which is neither shown nor logged as a failure.
    virtual bool isCancellation() const { return false; }

    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

/// The error of work that was abandoned: a cancelled token, a superseded flow or a changed session.
class CancellationError : public Error {
public:
    QString localizationKey() const override;
    QString defaultText() const override;
    bool isCancellation() const override { return true; }
};

/// A failed network transfer (connection refused, time-out, TLS failure …) as the network layer
/// reported it. A transfer aborted on purpose counts as a cancellation.
class TransportError : public Error {
public:
    TransportError(int networkErrorCode, QString description, bool aborted);

    int networkErrorCode() const { return m_code; }
    QString description() const { return m_description; }

    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;
    bool isCancellation() const override { return m_aborted; }

private:
    int m_code;
    QString m_description;
    bool m_aborted;
};

/// A body that could not be decoded into the record the caller asked for.
class DecodingError : public Error {
public:
    explicit DecodingError(QString detail);

    QString detail() const { return m_detail; }
    QString localizationKey() const override;
    QString defaultText() const override;

private:
    QString m_detail;
};

/// True when the error stands for abandoned work rather than a failure.
bool isCancellation(const std::exception &error);
bool isCancellation(const std::exception_ptr &error);

/// The text to show for any error: `Error::text()` for ours, `what()` for anything else.
QString errorText(const std::exception &error);

} // namespace quendel
