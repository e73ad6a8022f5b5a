#include "api/json/jsontext.h"

#include "api/json/jsonvalue.h"

namespace quendel {

JsonText::JsonText() : JsonText(QString()) {}

JsonText::JsonText(QString text) : m_state(std::make_shared<State>())
{
    m_state->text = std::move(text);
    std::call_once(m_state->made, [] {});
}

JsonText JsonText::slice(const QByteArray &bytes, std::string_view json)
{
    QByteArray shared = bytes;
    // Bytes that only point at someone else's buffer cannot keep it alive.
    if (!shared.data_ptr().d_ptr())
        return copied(json);
    const qsizetype offset = json.data() - bytes.constData();
    Q_ASSERT(offset >= 0 && offset + qsizetype(json.size()) <= bytes.size());
    return JsonText(std::move(shared), offset, qsizetype(json.size()));
}

JsonText JsonText::copied(std::string_view json)
{
    return JsonText(QByteArray(json.data(), qsizetype(json.size())), 0, qsizetype(json.size()));
}

JsonText::JsonText(QByteArray bytes, qsizetype offset, qsizetype length) : m_state(std::make_shared<State>())
{
    m_state->fromBytes = true;
    m_state->bytes = std::move(bytes);
    m_state->offset = offset;
    m_state->length = length;
}

std::string_view JsonText::bytesView() const
{
    return std::string_view(m_state->bytes.constData() + m_state->offset, std::size_t(m_state->length));
}

const QString &JsonText::text() const
{
    State &state = *m_state;
    std::call_once(state.made, [&] { state.text = qStringFromJsonText(bytesView()); });
    return state.text;
}

bool JsonText::isEmpty() const
{
    return m_state->fromBytes ? m_state->length == 0 : m_state->text.isEmpty();
}

bool operator==(const JsonText &left, const JsonText &right)
{
    if (left.m_state == right.m_state)
        return true;
    // Bytes of parsed JSON are valid UTF-8: their texts are equal when the bytes are, and comparing the
    // bytes makes no text of megabytes.
    if (left.m_state->fromBytes && right.m_state->fromBytes)
        return left.bytesView() == right.bytesView();
    return left.text() == right.text();
}

} // namespace quendel
