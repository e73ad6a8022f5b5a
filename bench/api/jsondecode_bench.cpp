// Decoding a 5 MB reply: the JSON wire layer (its forward cursor, converted keys, lenient readings; and
// the same reads through its parsed document) against QJsonDocument and against simdjson's DOM and
// on-demand APIs doing the same reads into the same values (QStrings, dates, numbers): the first decode of
// each side in a fresh process, then warm decodes timed in turns. simdjson is used as its documentation
// shows: parsers and the padded input kept across rounds, dates and flags read from the document's bytes.

#include "api/json/json.h"
#include "bytereads.h"
#include "decodesides.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cstring>
#include <simdjson.h>

using namespace quendel;
using bench::integerFromDigits;
using bench::qString;

namespace {

// An array of transcript-like objects with snake_case keys, numbers in several forms, and nested lists.
QByteArray fiveMegabyteDocument()
{
    QByteArray text = "{\"data\":{\"transcripts\":[";
    for (int index = 0; text.size() < 5 * 1024 * 1024; ++index) {
        if (index > 0)
            text += ',';
        const QByteArray number = QByteArray::number(index);
        text += "{\"uuid\":\"" + number + "-6f1c2a\",\"id\":" + number + ",\"title\":\"Weekly planning meeting number "
                + number
                + "\",\"created_at\":\"2024-05-01T09:30:00.250Z\",\"updated_at\":1714555800000"
                  ",\"duration_seconds\":\"3600\",\"starred\":\" yes \",\"is_shared\":false"
                  ",\"language\":\"en\",\"speakers\":[\"Alice\",\"Bob\"],\"score\":0.75}";
    }
    text += "],\"has_more\":true}}";
    return text;
}

// The values every side reads from one transcript, folded into the checksum the same way.
struct Transcript {
    QString uuid;
    QString id;
    QString title;
    double createdAt = 0;
    double updatedAt = 0;
    qint64 durationSeconds = 0;
    bool starred = false;
    bool isShared = false;
    QString language;
    QStringList speakers;
    double score = 0;

    qint64 checksum() const
    {
        qint64 sum = uuid.size() + id.size() + title.size() + qint64(createdAt) + qint64(updatedAt) + durationSeconds
                     + (starred ? 1 : 0) + (isShared ? 1 : 0) + language.size() + qint64(score * 4);
        for (const QString &speaker : speakers)
            sum += speaker.size();
        return sum;
    }
};

double secondsFromNumber(double number)
{
    return number > 10000000000.0 ? number / 1000.0 : number;
}

bool wordIsTrue(const QString &text)
{
    const QString word = text.trimmed().toLower();
    return word == u"1" || word == u"true" || word == u"yes" || word == u"on";
}

// The reads of `wireLayerDocument` under the wire layer's forward cursor, as a record decoder makes them.
qint64 wireLayerCursor(const QByteArray &bytes)
{
    static const JsonFieldKeys rootKeys{"data"};
    static const JsonFieldKeys dataKeys{"transcripts", "hasMore"};
    static const JsonFieldKeys transcriptKeys{"uuid",           "id",      "title",    "createdAt",
                                              "updatedAt",      "durationSeconds", "starred", "isShared",
                                              "language",       "speakers",        "score"};
    qint64 checksum = 0;
    const bool read = readWithCursor(bytes, KeyDecoding::FromSnakeCase, [&](JsonCursorValue &root) {
        root.readMembers(rootKeys, [&](std::size_t, JsonCursorValue &data) {
            data.readMembers(dataKeys, [&](std::size_t dataIndex, JsonCursorValue &value) {
                if (dataIndex == 1) {
                    checksum += decodeLenientBool(value.scalar()).value_or(false) ? 1 : 0;
                    return;
                }
                value.forEachElement([&](JsonCursorValue &element) {
                    Transcript transcript;
                    element.readMembers(transcriptKeys, [&](std::size_t index, JsonCursorValue &field) {
                        switch (index) {
                        case 0:
                            transcript.uuid = stringOrNumberText(field.scalar()).value();
                            break;
                        case 1:
                            transcript.id = stringOrNumberText(field.scalar()).value();
                            break;
                        case 2:
                            transcript.title = qStringFromJsonText(field.requiredString());
                            break;
                        case 3:
                            transcript.createdAt = decodeLenientDate(field.scalar()).value_or(0);
                            break;
                        case 4:
                            transcript.updatedAt = decodeLenientDate(field.scalar()).value_or(0);
                            break;
                        case 5:
                            transcript.durationSeconds = decodeLenientInt(field.scalar()).value_or(0);
                            break;
                        case 6:
                            transcript.starred = decodeLenientBool(field.scalar()).value_or(false);
                            break;
                        case 7:
                            transcript.isShared = decodeLenientBool(field.scalar()).value_or(false);
                            break;
                        case 8:
                            transcript.language = decodeLenientString(field.scalar()).value_or(QString());
                            break;
                        case 9:
                            field.forEachElement([&](JsonCursorValue &speaker) {
                                transcript.speakers.append(qStringFromJsonText(speaker.requiredString()));
                            });
                            break;
                        default:
                            transcript.score = field.scalar().number();
                            break;
                        }
                    });
                    checksum += transcript.checksum();
                });
            });
        });
    });
    return read ? checksum : -1;
}

qint64 wireLayerDocument(const QByteArray &bytes)
{
    const JsonDocument document = parseJson(bytes);
    const JsonObject data = JsonObject(JsonValue{document}).requiredObject("data");
    qint64 checksum = data.optionalBool("hasMore").value_or(false) ? 1 : 0;
    for (const JsonValue element : data.requiredArray("transcripts")) {
        const JsonObject object = element.requiredObject();
        Transcript transcript;
        transcript.uuid = decodeStringOrNumber(object, "uuid");
        transcript.id = decodeStringOrNumber(object, "id");
        transcript.title = object.requiredString("title");
        transcript.createdAt = decodeLenientDate(object, "createdAt").value_or(0);
        transcript.updatedAt = decodeLenientDate(object, "updatedAt").value_or(0);
        transcript.durationSeconds = decodeLenientInt(object, "durationSeconds").value_or(0);
        transcript.starred = decodeLenientBool(object, "starred").value_or(false);
        transcript.isShared = decodeLenientBool(object, "isShared").value_or(false);
        transcript.language = decodeLenientString(object, "language").value_or(QString());
        for (const JsonValue speaker : object.requiredArray("speakers"))
            transcript.speakers.append(speaker.requiredString());
        transcript.score = object.optionalDouble("score").value_or(0);
        checksum += transcript.checksum();
    }
    return checksum;
}

QString textOrNumber(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

qint64 qtJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject data = document.object().value(u"data").toObject();
    qint64 checksum = data.value(u"has_more").toBool() ? 1 : 0;
    const QJsonArray transcripts = data.value(u"transcripts").toArray();
    for (const QJsonValue &element : transcripts) {
        const QJsonObject object = element.toObject();
        Transcript transcript;
        transcript.uuid = textOrNumber(object.value(u"uuid"));
        transcript.id = textOrNumber(object.value(u"id"));
        transcript.title = object.value(u"title").toString();
        transcript.createdAt = parseLenientDateString(object.value(u"created_at").toString()).value_or(0);
        transcript.updatedAt = secondsFromNumber(object.value(u"updated_at").toDouble());
        transcript.durationSeconds = object.value(u"duration_seconds").toString().toLongLong();
        transcript.starred = wordIsTrue(object.value(u"starred").toString());
        transcript.isShared = object.value(u"is_shared").toBool();
        transcript.language = object.value(u"language").toString();
        const QJsonArray speakers = object.value(u"speakers").toArray();
        for (const QJsonValue &speaker : speakers)
            transcript.speakers.append(speaker.toString());
        transcript.score = object.value(u"score").toDouble();
        checksum += transcript.checksum();
    }
    return checksum;
}

// The flag's words read from the bytes, as the wire layer reads them.
bool bytesAreTrueWord(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string word(text);
    for (char &c : word)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word == "1" || word == "true" || word == "yes" || word == "on";
}

// simdjson's DOM as its documentation shows it: one parser and one padded input kept across parses,
// values read straight from the document.
qint64 simdjsonDom(simdjson::dom::parser &parser, const simdjson::padded_string &json)
{
    const simdjson::dom::element root = parser.parse(json);
    const simdjson::dom::object data = root["data"];
    qint64 checksum = bool(data["has_more"]) ? 1 : 0;
    for (const simdjson::dom::object object : data["transcripts"].get_array()) {
        Transcript transcript;
        transcript.uuid = qString(object["uuid"]);
        transcript.id = QString::number(int64_t(object["id"]));
        transcript.title = qString(object["title"]);
        transcript.createdAt = parseLenientDateString(std::string_view(object["created_at"])).value_or(0);
        transcript.updatedAt = secondsFromNumber(double(object["updated_at"]));
        transcript.durationSeconds = integerFromDigits(object["duration_seconds"]);
        transcript.starred = bytesAreTrueWord(object["starred"]);
        transcript.isShared = bool(object["is_shared"]);
        transcript.language = qString(object["language"]);
        for (const simdjson::dom::element speaker : object["speakers"].get_array())
            transcript.speakers.append(qString(speaker));
        transcript.score = double(object["score"]);
        checksum += transcript.checksum();
    }
    return checksum;
}

// simdjson's on-demand API, fields read in the order they are sent.
qint64 simdjsonOnDemand(simdjson::ondemand::parser &parser, const simdjson::padded_string &json)
{
    simdjson::ondemand::document document = parser.iterate(json);
    simdjson::ondemand::object data = document.find_field("data");
    qint64 checksum = 0;
    for (simdjson::ondemand::object object : data.find_field("transcripts").get_array()) {
        Transcript transcript;
        transcript.uuid = qString(object.find_field("uuid"));
        transcript.id = QString::number(int64_t(object.find_field("id")));
        transcript.title = qString(object.find_field("title"));
        transcript.createdAt = parseLenientDateString(std::string_view(object.find_field("created_at"))).value_or(0);
        transcript.updatedAt = secondsFromNumber(double(object.find_field("updated_at")));
        transcript.durationSeconds = integerFromDigits(object.find_field("duration_seconds"));
        transcript.starred = bytesAreTrueWord(object.find_field("starred"));
        transcript.isShared = bool(object.find_field("is_shared"));
        transcript.language = qString(object.find_field("language"));
        for (std::string_view speaker : object.find_field("speakers").get_array())
            transcript.speakers.append(qString(speaker));
        transcript.score = double(object.find_field("score"));
        checksum += transcript.checksum();
    }
    checksum += bool(data.find_field("has_more")) ? 1 : 0;
    return checksum;
}

// The decoders of every side, for a first decode in a fresh process.
struct Decoders {
    qint64 (*wire)(const QByteArray &);
    qint64 (*qt)(const QByteArray &);
    qint64 (*dom)(simdjson::dom::parser &, const simdjson::padded_string &);
    qint64 (*onDemand)(simdjson::ondemand::parser &, const simdjson::padded_string &);
};

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0)
        return bench::printFirstDecode(argv[2], fiveMegabyteDocument(), Decoders{wireLayerCursor, qtJson, simdjsonDom, simdjsonOnDemand});

    QCoreApplication application(argc, argv);
    bench::printSimdjsonKernels();
    const QByteArray bytes = fiveMegabyteDocument();
    const std::string title = "Decoding a " + std::to_string(bytes.size() / 1024) + " KB reply with the same reads on every side";
    const int freshResult = bench::compareFirstDecodesInFreshProcesses(
        title,
        {{"wire", "wire layer (cursor)"}, {"qt", "QJsonDocument"}, {"dom", "simdjson DOM"}, {"ondemand", "simdjson on-demand", 1.4}},
        15);

    // The reply as a body arrives: the wire layer reads it in place. The peers get it padded once.
    const simdjson::padded_string padded(bytes.constData(), std::size_t(bytes.size()));
    simdjson::dom::parser domParser;
    simdjson::ondemand::parser onDemandParser;
    bench::Throughput throughput;
    const int warmResult = bench::compareInTurns(
        title + ", warm",
        {
            {"wire layer (cursor)", throughput.timed("wire layer (cursor)", [&] { return wireLayerCursor(bytes); })},
            {"wire layer through its document", throughput.timed("wire layer through its document", [&] { return wireLayerDocument(bytes); })},
            {"QJsonDocument", throughput.timed("QJsonDocument", [&] { return qtJson(bytes); }), 0.4, 0.4},
            {"simdjson DOM", throughput.timed("simdjson DOM", [&] { return simdjsonDom(domParser, padded); })},
            {"simdjson on-demand", throughput.timed("simdjson on-demand", [&] { return simdjsonOnDemand(onDemandParser, padded); }), 1.4, 1.4},
        },
        30, bench::Cpu::compared);
    throughput.print(std::size_t(bytes.size()));
    return warmResult | freshResult;
}
