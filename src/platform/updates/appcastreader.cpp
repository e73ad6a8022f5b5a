#include "platform/updates/appcastreader.h"

#include "platform/updates/updateerror.h"

#include <QXmlStreamReader>

namespace quendel {

namespace {

// Enough for any honest feed; stops entity-expansion bombs long before they hurt.
constexpr int entityExpansionLimit = 1024;

std::optional<QString> attribute(const QXmlStreamAttributes &attributes, const QString &namespaceUri, const QString &name)
{
    if (!attributes.hasAttribute(namespaceUri, name))
        return std::nullopt;
    return attributes.value(namespaceUri, name).toString();
}

void setOnce(std::optional<QString> &field, const QString &value)
{
    if (!field)
        field = value;
}

void readEnclosure(const QXmlStreamAttributes &attributes, AppcastItem &item)
{
    item.hasEnclosure = true;
    item.enclosureUrl = attribute(attributes, {}, QStringLiteral("url"));
    item.enclosureLength = attribute(attributes, {}, QStringLiteral("length"));
    item.enclosureVersion = attribute(attributes, appcastNamespace, QStringLiteral("version"));
    item.enclosureShortVersion = attribute(attributes, appcastNamespace, QStringLiteral("shortVersion"));
    item.enclosureOs = attribute(attributes, appcastNamespace, QStringLiteral("os"));
    item.enclosureInstallationType = attribute(attributes, appcastNamespace, QStringLiteral("installationType"));
    item.enclosureSignature = attribute(attributes, appcastNamespace, QStringLiteral("signature"));
}

// Reads one direct child of an item; the reader stands on its start element.
void readItemChild(QXmlStreamReader &reader, AppcastItem &item)
{
    const QString name = reader.name().toString();
    const bool namespaced = reader.namespaceUri() == appcastNamespace;
    const bool plain = reader.namespaceUri().isEmpty();
    if (plain && name == QStringLiteral("enclosure")) {
        if (!item.hasEnclosure)
            readEnclosure(reader.attributes(), item);
        reader.skipCurrentElement();
        return;
    }
    const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
    if (plain && name == QStringLiteral("title") && item.title.isEmpty())
        item.title = text;
    else if (plain && name == QStringLiteral("pubDate"))
        setOnce(item.publicationDate, text);
    else if (!namespaced)
        return;
    else if (name == QStringLiteral("version"))
        setOnce(item.versionElement, text);
    else if (name == QStringLiteral("shortVersion"))
        setOnce(item.shortVersionElement, text);
    else if (name == QStringLiteral("channel"))
        item.hasChannel = true;
    else if (name == QStringLiteral("informationalUpdate"))
        item.hasInformationalUpdate = true;
    else if (name == QStringLiteral("minimumSystemVersion"))
        setOnce(item.minimumSystemVersion, text);
    else if (name == QStringLiteral("maximumSystemVersion"))
        setOnce(item.maximumSystemVersion, text);
    else if (name == QStringLiteral("minimumAutoUpdateVersion"))
        setOnce(item.minimumAutoUpdateVersion, text);
    else if (name == QStringLiteral("phasedRolloutInterval"))
        setOnce(item.phasedRolloutInterval, text);
}

} // namespace

QList<AppcastItem> readAppcast(const QByteArray &feed)
{
    QXmlStreamReader reader(feed);
    reader.setEntityExpansionLimit(entityExpansionLimit);
    QList<AppcastItem> items;
    // Element names from the root down to the current element.
    QStringList path;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const bool unqualified = reader.namespaceUri().isEmpty();
            path.append(unqualified ? reader.name().toString() : QString());
            if (path == QStringList{QStringLiteral("rss"), QStringLiteral("channel"), QStringLiteral("item")}) {
                AppcastItem item;
                while (reader.readNextStartElement())
                    readItemChild(reader, item);
                path.removeLast();
                items.append(std::move(item));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
    }
    if (reader.hasError())
        throw UpdateError(UpdateError::Kind::FeedUnreadable, reader.errorString());
    return items;
}

} // namespace quendel
