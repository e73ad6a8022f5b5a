#include "api/servermessage.h"

#include <QStringDecoder>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace quendel {

namespace {

// The service's error codes, sent in "description", and the English text shown for each.
constexpr std::array<std::pair<const char *, const char *>, 12> serverCodeMessages{{
    {"speaker_name_consent_required", "Enable participant names in Calendar settings to identify speakers."},
    {"speaker_identification_unavailable",
     "Speaker identification is unavailable for this recording. The original transcript may no longer be "
     "retained by AssemblyAI."},
    {"meeting_unavailable", "This meeting is no longer available. Refresh Calendar or choose another meeting."},
    {"no_unedited_speakers",
     "There are no automatically labeled speakers to update. Your edited names have been preserved."},
    {"speaker_name_consent_or_participants_missing",
     "No participant names are available. Check the linked meeting and Calendar settings."},
    {"recording_changed_retry_identification", "The recording or linked meeting changed. Review it and try again."},
    {"no_additional_speakers_identified", "No additional speakers could be identified. Existing names are unchanged."},
    {"organization_membership_limit_reached",
     "You already belong to three organizations. Leave one before creating or joining another."},
    {"organization_creation_disabled", "Organization creation is currently unavailable for this account."},
    {"workspace_membership_exists", "This person is already a member of the workspace."},
    {"ownership_transfer_required", "Transfer ownership to another member before leaving the workspace."},
    {"invitation_email_delivery_failed",
     "The invitation was saved, but its email could not be delivered. Use Resend in the invitations list."},
}};

std::optional<QString> nonBlankTrimmed(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> messageFromObject(const nlohmann::json &object)
{
    const auto description = object.find("description");
    if (description != object.end() && description->is_string()) {
        const auto &code = description->get_ref<const std::string &>();
        for (const auto &[knownCode, message] : serverCodeMessages) {
            if (code == knownCode)
                return QString::fromUtf8(message);
        }
    }
    for (const char *key : {"message", "error", "description", "detail"}) {
        const auto value = object.find(key);
        if (value != object.end() && value->is_string()) {
            if (auto text = nonBlankTrimmed(QString::fromStdString(value->get_ref<const std::string &>())))
                return text;
        }
    }
    const auto errors = object.find("errors");
    if (errors != object.end() && errors->is_array()) {
        QStringList texts;
        bool allTexts = true;
        for (const auto &element : *errors) {
            if (!element.is_string()) {
                allTexts = false;
                break;
            }
            if (auto text = nonBlankTrimmed(QString::fromStdString(element.get_ref<const std::string &>())))
                texts.append(*text);
        }
        if (allTexts && !texts.isEmpty())
            return texts.join(QLatin1Char('\n'));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> serverMessage(const QByteArray &body)
{
    if (body.isEmpty())
        return std::nullopt;
    const auto parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_object()) {
        if (auto message = messageFromObject(parsed))
            return message;
    }
    if (auto text = decodeUtf8(body))
        return nonBlankTrimmed(*text);
    return std::nullopt;
}

} // namespace quendel
