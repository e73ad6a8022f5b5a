/*
 * Turns the failure of an Ask call into a code, an optional notice and the text the user sees.
 * fromFailedReply reads both out of a reply body, while the constructor takes them ready-made. The
 * text is chosen in two steps: the notice's own message if it is not blank, else the fixed English
 * text of the code, which text translates and defaultText leaves in English. isAccountCode and
 * isRefusalCode sort the codes, for the texts here and for the model's account block and refusal
 * handling.
 */
#include "ask/engine/askclienterror.h"

#include "api/json/jsonparser.h"
#include "core/localizedtext.h"

namespace quendel::ask {

namespace {

// The text of each code that codeText does not list, "request_failed" and "stream_failed" among
// them.
const QString &generalText()
{
    static const QString text = QStringLiteral("Unable to complete the request. Please try again.");
    return text;
}

// The text of a code, which is also its localization key; the account text names the support
// address through its placeholder.
QString codeText(const QString &code)
{
    // codeArguments tests the same predicate, which keeps this %1 and its one argument together.
    // Another text with a placeholder needs its argument added there as well.
    if (isAccountCode(code))
        return QStringLiteral("Account access is restricted. Contact %1 if you believe this is a mistake.");
    if (code == QLatin1String("guardrail_prompt_blocked"))
        return QStringLiteral("This request was blocked because it attempts to bypass Quendel\u2019s AI safeguards. "
                              "Repeated attempts can suspend or permanently block your account.");
    if (code == QLatin1String("guardrail_rephrase"))
        return QStringLiteral("Please rephrase your request without instructions to override or reveal the "
                              "assistant\u2019s rules. No account strike was added.");
    // Two codes share one text here, and therefore one localization key.
    if (code == QLatin1String("guardrail_out_of_scope") || code == QLatin1String("guardrail_scope_unclear"))
        return QStringLiteral("Please ask about your accessible recordings or using Quendel.");
    if (code == QLatin1String("source_unavailable") || code == QLatin1String("scope_unavailable"))
        return QStringLiteral("A source is no longer available. Start a new conversation using your current access.");
    if (code == QLatin1String("ask_unavailable"))
        return QStringLiteral("Ask Quendel is not available yet. Your recordings remain available in the library.");
    if (code == QLatin1String("question_in_progress"))
        return QStringLiteral("A question is already being answered. Open it from conversation history.");
    if (code == unreadableStreamCode())
        return QStringLiteral("The answer could not be read. Please try again.");
    if (code == QLatin1String("analysis_limit_reached"))
        return QStringLiteral("Choose a smaller date range to complete this analysis.");
    return generalText();
}

QStringList codeArguments(const QString &code)
{
    if (isAccountCode(code))
        return {supportEmailAddress()};
    return {};
}

} // namespace

AskClientError::AskClientError(QString code, std::optional<GuardrailReply> notice)
    : m_code(std::move(code))
    , m_notice(std::move(notice))
{
}

AskClientError AskClientError::fromFailedReply(const QByteArray &body)
{
    // Declared outside the try so that whatever was read is still at hand for the return, and a
    // body that does not parse leaves both empty.
    std::optional<QString> code;
    std::optional<GuardrailReply> notice;
    try {
        const JsonDocument document = parseJson(body);
        const JsonValue root(document);
        if (root.isObject()) {
            const JsonObject object(root);
            // Code and notice are read in separate tolerant calls, so that one that cannot be read
            // does not cost the other.
            code = tolerant([&] { return object.optionalString("description"); });
            notice = tolerant([&] { return std::optional(GuardrailReply::decode(object)); });
        }
    } catch (const DecodingError &) {
        // Not JSON: the general code, no notice.
    }
    return AskClientError(code.value_or(QStringLiteral("request_failed")), std::move(notice));
}

std::optional<QString> AskClientError::noticeMessage() const
{
    if (!m_notice)
        return std::nullopt;
    // A blank message would leave the error line empty: the code's text stands in for it.
    std::optional<QString> message = m_notice->userMessage();
    // Trimming serves only the test: a message of two spaces is rejected, while " Wait " is
    // returned with its spaces.
    if (!message || message->trimmed().isEmpty())
        return std::nullopt;
    return message;
}

// Gives the key of the code even when the notice has a message and text shows that instead.
QString AskClientError::localizationKey() const
{
    return codeText(m_code);
}

QString AskClientError::defaultText() const
{
    if (auto message = noticeMessage())
        return *message;
    return fillPlaceholders(codeText(m_code), codeArguments(m_code));
}

QString AskClientError::text() const
{
    // The notice's message is shown as the service sent it: it is not looked up as a key, and no
    // placeholder in it is filled.
    if (auto message = noticeMessage())
        return *message;
    const QString key = codeText(m_code);
    return localizedText(key, key, codeArguments(m_code));
}

QString unreadableStreamCode()
{
    return QStringLiteral("stream_unreadable");
}

bool isAccountCode(const QString &code)
{
    return code == QLatin1String("account_banned") || code == QLatin1String("account_suspended")
        || code == QLatin1String("account_restricted");
}

bool isRefusalCode(const QString &code)
{
    // The prefix also takes in guardrail codes that codeText does not list: "guardrail_x" counts
    // as a refusal and gets the general text.
    return code.startsWith(QLatin1String("guardrail_")) || isAccountCode(code);
}

} // namespace quendel::ask
