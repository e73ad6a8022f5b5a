#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <string_view>

namespace quendel {

/// JSON text kept as the UTF-8 bytes it came in, made a `QString` when first asked for. A slice of a
/// reply shares the reply's buffer rather than copying it: a long transcript's utterances are megabytes
/// that most readers never ask for as text. Copies share the text once it is made (also across threads).
class JsonText {
public:
    /// Empty text.
    JsonText();
    /// Text already made.
    JsonText(QString text);
    /// The UTF-8 bytes `json` within `bytes`: shared with `bytes` when it owns its buffer, else copied.
    static JsonText slice(const QByteArray &bytes, std::string_view json);
    /// The UTF-8 bytes `json`, copied.
    static JsonText copied(std::string_view json);

    const QString &text() const;
    /// Without making the text when it came as bytes.
    bool isEmpty() const;

    friend bool operator==(const JsonText &left, const JsonText &right);
    friend bool operator==(const JsonText &left, const QString &right) { return left.text() == right; }

private:
    struct State {
        // Whether the text is to be made from `bytes`.
        bool fromBytes = false;
        QByteArray bytes;
        qsizetype offset = 0;
        qsizetype length = 0;
        std::once_flag made;
        QString text;
    };
    JsonText(QByteArray bytes, qsizetype offset, qsizetype length);
    std::string_view bytesView() const;

    std::shared_ptr<State> m_state;
};

} // namespace quendel
