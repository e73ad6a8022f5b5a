#include "api/models/userprofile.h"

#include "api/json/lenientdecoding.h"
#include "core/leadingcharacters.h"

namespace quendel {

namespace {

const QString https = QStringLiteral("https");

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Trims spaces and tabs but keeps line breaks.
QString trimmedOfSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> uuidFrom(const JsonObject &object)
{
    if (auto uuid = object.tolerantString("uuid"))
        return uuid;
    if (auto id = object.tolerantString("id"))
        return id;
    // A number under "id": integral values as they are, others cut toward zero when in range.
    if (auto id = decodeLenientInt(object, "id"))
        return QString::number(*id);
    return std::nullopt;
}

} // namespace

std::optional<QUrl> normalizedPhotoUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        url = QUrl(QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // QUrl keeps the scheme in lower case, so "HTTP" arrives here as "http".
    if (url.scheme().isEmpty() || url.scheme() == QLatin1String("http"))
        url.setScheme(https);
    if (url.scheme() != https || !url.isValid())
        return std::nullopt;
    return url;
}

QString UserProfile::displayName() const
{
    const QString joined = trimmedOfSpaces(firstName + QLatin1Char(' ') + lastName);
    return joined.isEmpty() ? email : joined;
}

QString UserProfile::initials() const
{
    QString result;
    for (const QString &name : {firstName, lastName}) {
        if (!name.isEmpty())
            result += leadingCharacters(name, 1);
    }
    if (!result.isEmpty())
        return result;
    return leadingCharacters(email, 2).toUpper();
}

UserProfile UserProfile::decode(const JsonObject &object)
{
    UserProfile profile;
    profile.email = object.requiredString("email");
    profile.firstName = object.optionalString("firstName").value_or(QString());
    profile.lastName = object.optionalString("lastName").value_or(QString());
    if (const auto photo = object.optionalString("photoUrl"))
        profile.photoUrl = normalizedPhotoUrl(*photo);
    profile.uuid = uuidFrom(object);
    return profile;
}

} // namespace quendel
