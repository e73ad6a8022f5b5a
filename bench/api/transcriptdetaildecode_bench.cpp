// Decoding a transcript detail reply with 50,000 utterances into its records: the wire layer and the
// transcript decoder (under the forward cursor, as replies are decoded, and through the parsed document)
// against QJsonDocument and against simdjson's DOM and on-demand APIs building the
// same utterance records and detail fields, timed in turns; and the first decode of each in a fresh
// process. simdjson is used as its documentation shows: parsers and the padded input kept across
// rounds, values read from the document's bytes.

#include "api/json/json.h"
#include "api/models/transcriptdetailresponse.h"
#include "../inturns.h"
#include "bytereads.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <charconv>
#include <cstring>
#include <simdjson.h>

using namespace quendel;
using bench::integerFromDigits;
using bench::qString;

namespace {

QByteArray detailWithFiftyThousandUtterances()
{
    QByteArray text = R"({"code": 200, "transcript": {"id": 4711, "uuid": "b1f2", "headline": "All hands",)"
                      R"("created_at": "2024-05-01T09:30:00Z", "starred": true, "duration": "3600",)"
                      R"("formatted_text": "Long text", "utterances": [)";
    for (int index = 0; index < 50000; ++index) {
        if (index > 0)
            text += ',';
        const QByteArray start = QByteArray::number(qint64(index) * 2000);
        text += R"({"speaker": "Speaker )" + QByteArray::number(index % 7) + R"(", "text": "Utterance number )"
                + QByteArray::number(index) + R"( with a few words in it.", "start": )" + start + R"(, "end": )"
                + QByteArray::number(qint64(index) * 2000 + 1800) + '}';
    }
    text += "]}}";
    return text;
}

// What every side reads: the detail's own fields and every utterance record.
qint64 checksumOf(const QString &recordId, const QString &uuid, const QString &headline, double createdAt,
                  bool starred, qint64 duration, const QString &text, const QList<TranscriptUtterance> &utterances)
{
    qint64 sum = recordId.size() + uuid.size() + headline.size() + qint64(createdAt) + (starred ? 1 : 0) + duration
                 + text.size();
    for (const TranscriptUtterance &utterance : utterances)
        sum += utterance.speaker.size() + utterance.text.size() + utterance.start.value_or(0) + utterance.end.value_or(0);
    return sum;
}

qint64 checksumOf(const TranscriptDetailResponse &response)
{
    const TranscriptDetail &detail = *response.transcript;
    return checksumOf(detail.recordId, detail.uuid, detail.headline, detail.createdAt.value_or(0), detail.isStarred,
                      detail.duration.value_or(0), detail.text, detail.utterances());
}

qint64 wireLayer(const QByteArray &bytes)
{
    return checksumOf(decodeJson<TranscriptDetailResponse>(bytes));
}

qint64 wireLayerThroughDocument(const QByteArray &bytes)
{
    const JsonDocument document = parseJson(bytes);
    return checksumOf(TranscriptDetailResponse::decode(JsonObject(JsonValue(document))));
}

QString textOrInteger(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

qint64 qtJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject transcript = document.object().value(u"transcript").toObject();
    QList<TranscriptUtterance> utterances;
    const QJsonArray list = transcript.value(u"utterances").toArray();
    utterances.reserve(list.size());
    for (const QJsonValue &element : list) {
        const QJsonObject object = element.toObject();
        utterances.append({textOrInteger(object.value(u"speaker")), textOrInteger(object.value(u"text")),
                           object.value(u"start").toInteger(), object.value(u"end").toInteger()});
    }
    return checksumOf(QString::number(transcript.value(u"id").toInteger()), transcript.value(u"uuid").toString(),
                      transcript.value(u"headline").toString(),
                      parseLenientDateString(transcript.value(u"created_at").toString()).value_or(0),
                      transcript.value(u"starred").toBool(), transcript.value(u"duration").toString().toLongLong(),
                      transcript.value(u"formatted_text").toString(), utterances);
}

// simdjson's DOM as its documentation shows it: one parser and one padded input kept across parses.
qint64 simdjsonDom(simdjson::dom::parser &parser, const simdjson::padded_string &json)
{
    const simdjson::dom::element root = parser.parse(json);
    const simdjson::dom::object transcript = root["transcript"];
    QList<TranscriptUtterance> utterances;
    const simdjson::dom::array list = transcript["utterances"];
    utterances.reserve(qsizetype(list.size()));
    for (const simdjson::dom::object object : list) {
        utterances.append({qString(object["speaker"]), qString(object["text"]), int64_t(object["start"]),
                           int64_t(object["end"])});
    }
    return checksumOf(QString::number(int64_t(transcript["id"])), qString(transcript["uuid"]),
                      qString(transcript["headline"]),
                      parseLenientDateString(std::string_view(transcript["created_at"])).value_or(0),
                      bool(transcript["starred"]), integerFromDigits(transcript["duration"]),
                      qString(transcript["formatted_text"]), utterances);
}

// simdjson's on-demand API, fields read in the order they are sent.
qint64 simdjsonOnDemand(simdjson::ondemand::parser &parser, const simdjson::padded_string &json)
{
    simdjson::ondemand::document document = parser.iterate(json);
    simdjson::ondemand::object transcript = document.find_field("transcript");
    const QString recordId = QString::number(int64_t(transcript.find_field("id")));
    const QString uuid = qString(transcript.find_field("uuid"));
    const QString headline = qString(transcript.find_field("headline"));
    const double createdAt = parseLenientDateString(std::string_view(transcript.find_field("created_at"))).value_or(0);
    const bool starred = transcript.find_field("starred");
    const qint64 duration = integerFromDigits(transcript.find_field("duration"));
    const QString text = qString(transcript.find_field("formatted_text"));
    QList<TranscriptUtterance> utterances;
    for (simdjson::ondemand::object object : transcript.find_field("utterances").get_array()) {
        TranscriptUtterance utterance;
        utterance.speaker = qString(object.find_field("speaker"));
        utterance.text = qString(object.find_field("text"));
        utterance.start = int64_t(object.find_field("start"));
        utterance.end = int64_t(object.find_field("end"));
        utterances.append(std::move(utterance));
    }
    return checksumOf(recordId, uuid, headline, createdAt, starred, duration, text, utterances);
}

// One decode by the named side in this fresh process, its time printed.
int firstDecode(const char *side)
{
    const QByteArray bytes = detailWithFiftyThousandUtterances();
    const simdjson::padded_string padded(bytes.constData(), std::size_t(bytes.size()));
    simdjson::dom::parser domParser;
    simdjson::ondemand::parser onDemandParser;
    qint64 checksum = 0;
    const double milliseconds = bench::measure(
        [&]() -> qint64 {
            if (std::strcmp(side, "qt") == 0)
                return qtJson(bytes);
            if (std::strcmp(side, "dom") == 0)
                return simdjsonDom(domParser, padded);
            if (std::strcmp(side, "ondemand") == 0)
                return simdjsonOnDemand(onDemandParser, padded);
            return wireLayer(bytes);
        },
        checksum).wall;
    std::printf("%.3f %lld\n", milliseconds, static_cast<long long>(checksum));
    return 0;
}

// The first decode of every side, each in a new process, the sides in turns; min and median printed.
int firstDecodesInFreshProcesses(int rounds)
{
    const std::vector<std::pair<const char *, const char *>> sides = {
        {"wire", "wire layer and transcript decoder"},
        {"qt", "QJsonDocument"},
        {"dom", "simdjson DOM"},
        {"ondemand", "simdjson on-demand"}};
    std::vector<std::vector<double>> times(sides.size());
    std::vector<QByteArray> checksums(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < sides.size(); ++turn) {
            const std::size_t index = (turn + std::size_t(round)) % sides.size();
            QProcess process;
            process.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--first"), QString::fromLatin1(sides[index].first)});
            process.waitForFinished(-1);
            const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
            times[index].push_back(fields.value(0).toDouble());
            checksums[index] = fields.value(1);
        }
    }
    std::printf("First decode in a fresh process per side and round (%d rounds in turns)\n", rounds);
    int result = 0;
    for (std::size_t index = 0; index < sides.size(); ++index) {
        const bench::Timing timing = bench::timingOf(times[index]);
        std::printf("  %-44s min %9.3f ms  median %9.3f ms  checksum %s\n", sides[index].second, timing.minimum,
                    timing.median, checksums[index].constData());
        if (checksums[index] != checksums[0]) {
            std::printf("  CHECKSUM MISMATCH: %s read something else\n", sides[index].second);
            result = 1;
        }
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0)
        return firstDecode(argv[2]);

    QCoreApplication application(argc, argv);
    const int freshResult = firstDecodesInFreshProcesses(7);

    const QByteArray bytes = detailWithFiftyThousandUtterances();
    // The reply as a body arrives: the wire layer reads it in place. The peers get it padded once.
    const simdjson::padded_string padded(bytes.constData(), std::size_t(bytes.size()));
    simdjson::dom::parser domParser;
    simdjson::ondemand::parser onDemandParser;
    return bench::compareInTurns(
        "Transcript detail with 50,000 utterances, warm, the same records on every side",
        {
            {"wire layer and transcript decoder", [&] { return wireLayer(bytes); }},
            {"the same through the parsed document", [&] { return wireLayerThroughDocument(bytes); }},
            {"QJsonDocument", [&] { return qtJson(bytes); }, 0.3, 0.3},
            {"simdjson DOM", [&] { return simdjsonDom(domParser, padded); }},
            {"simdjson on-demand", [&] { return simdjsonOnDemand(onDemandParser, padded); }, 1.5, 1.5},
        },
        30, bench::Cpu::compared) | freshResult;
}
