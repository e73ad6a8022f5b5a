// Decoding a transcript detail reply with 50,000 utterances into its records: the wire layer and the
// transcript decoder (under the forward cursor, as replies are decoded, and through the parsed document)
// against QJsonDocument and against simdjson's DOM and on-demand APIs building the
// same utterance records and detail fields, timed in turns; and the first decode of each in a fresh
// process. simdjson is used as its documentation shows: parsers and the padded input kept across
// rounds, values read from the document's bytes.

#include "api/json/json.h"
#include "api/models/transcriptdetailresponse.h"
#include "bytereads.h"
#include "decodesides.h"

#include <QCoreApplication>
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

// Keeps the members in the order simdjsonOnDemand asks for them, since its forward-only lookups
// depend on it. The id is a number while the duration is digits in quotes, so each decoder has to
// convert both.
QByteArray detailWithFiftyThousandUtterances()
{
    QByteArray text = R"({"code": 200, "transcript": {"id": 4711, "uuid": "b1f2", "headline": "All hands",)"
                      R"("created_at": "2024-05-01T09:30:00Z", "starred": true, "duration": "3600",)"
                      R"("formatted_text": "Long text", "utterances": [)";
    for (int index = 0; index < 50000; ++index) {
        if (index > 0)
            text += ',';
        // Utterances start 2000 apart and last 1800: index 8 runs from 16000 to 17800 and is
        // spoken by "Speaker 1", as 8 % 7 is 1.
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
    // Touches every decoded field, so that a side which skipped or misread one would normally give
    // another sum. Apart from the date and the utterances, the sample adds 4 + 4 + 9 + 1 + 3600 +
    // 9 = 3627.
    qint64 sum = recordId.size() + uuid.size() + headline.size() + qint64(createdAt) + (starred ? 1 : 0) + duration
                 + text.size();
    // An absent start or end counts as 0. The first utterance adds 9 + 42 + 0 + 1800 = 1851.
    for (const TranscriptUtterance &utterance : utterances)
        sum += utterance.speaker.size() + utterance.text.size() + utterance.start.value_or(0) + utterance.end.value_or(0);
    return sum;
}

qint64 checksumOf(const TranscriptDetailResponse &response)
{
    // Needs a response that holds a transcript, as the dereference is unchecked. The reference is
    // valid only as long as the response.
    const TranscriptDetail &detail = *response.transcript;
    return checksumOf(detail.recordId, detail.uuid, detail.headline, detail.createdAt.value_or(0), detail.isStarred,
                      detail.duration.value_or(0), detail.text, detail.utterances());
}

qint64 wireLayer(const QByteArray &bytes)
{
    // The temporary response lives until the full expression ends, so checksumOf can refer into
    // it.
    return checksumOf(decodeJson<TranscriptDetailResponse>(bytes));
}

qint64 wireLayerThroughDocument(const QByteArray &bytes)
{
    // Parses the whole text first and decodes afterwards, unlike wireLayer. The named document
    // stays alive until the checksum is done.
    const JsonDocument document = parseJson(bytes);
    return checksumOf(TranscriptDetailResponse::decode(JsonObject(JsonValue(document))));
}

// Accepts a field sent either as a string or as a number: 12 becomes "12". Any other kind,
// including a missing member, becomes "0", because toInteger falls back to 0.
QString textOrInteger(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

qint64 qtJson(const QByteArray &bytes)
{
    QJsonParseError error;
    // A failed parse gives a null document, and the lookups below then yield empty or zero values
    // instead of throwing.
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
    // toString gives an empty string for anything but a JSON string, so the duration is read
    // correctly only while it is sent in quotes: "3600" becomes 3600, a bare 3600 would become 0.
    return checksumOf(QString::number(transcript.value(u"id").toInteger()), transcript.value(u"uuid").toString(),
                      transcript.value(u"headline").toString(),
                      parseLenientDateString(transcript.value(u"created_at").toString()).value_or(0),
                      transcript.value(u"starred").toBool(), transcript.value(u"duration").toString().toLongLong(),
                      transcript.value(u"formatted_text").toString(), utterances);
}

// simdjson's DOM as its documentation shows it: one parser and one padded input kept across parses.
qint64 simdjsonDom(simdjson::dom::parser &parser, const simdjson::padded_string &json)
{
    // The elements refer to memory the parser owns and stay valid only until its next parse, so
    // everything kept is converted into the records before returning. A missing member or a wrong
    // type throws at the conversion.
    const simdjson::dom::element root = parser.parse(json);
    const simdjson::dom::object transcript = root["transcript"];
    QList<TranscriptUtterance> utterances;
    const simdjson::dom::array list = transcript["utterances"];
    // The DOM knows the array's length after parsing, so the list is allocated once.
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
    // iterate only indexes the text; values are parsed when they are read below. The parser and
    // the padded input must both outlive the document.
    simdjson::ondemand::document document = parser.iterate(json);
    // find_field searches forward only and does not wrap round, so the reads here must follow the
    // order in which detailWithFiftyThousandUtterances writes the members. Swapping two of them
    // would make the later lookup fail.
    simdjson::ondemand::object transcript = document.find_field("transcript");
    const QString recordId = QString::number(int64_t(transcript.find_field("id")));
    const QString uuid = qString(transcript.find_field("uuid"));
    const QString headline = qString(transcript.find_field("headline"));
    const double createdAt = parseLenientDateString(std::string_view(transcript.find_field("created_at"))).value_or(0);
    const bool starred = transcript.find_field("starred");
    const qint64 duration = integerFromDigits(transcript.find_field("duration"));
    const QString text = qString(transcript.find_field("formatted_text"));
    // Nothing is reserved here, as the length is not known until the array has been walked.
    QList<TranscriptUtterance> utterances;
    for (simdjson::ondemand::object object : transcript.find_field("utterances").get_array()) {
        // Each object has to be read before the loop moves on, because the document has a single
        // forward position.
        TranscriptUtterance utterance;
        utterance.speaker = qString(object.find_field("speaker"));
        utterance.text = qString(object.find_field("text"));
        utterance.start = int64_t(object.find_field("start"));
        utterance.end = int64_t(object.find_field("end"));
        utterances.append(std::move(utterance));
    }
    return checksumOf(recordId, uuid, headline, createdAt, starred, duration, text, utterances);
}

// The decoders of every side, for a first decode in a fresh process.
struct Decoders {
    // main fills this struct by position, so the order of the members matters. The simdjson
    // entries take their parser and padded input from the caller.
    qint64 (*wire)(const QByteArray &);
    qint64 (*qt)(const QByteArray &);
    qint64 (*dom)(simdjson::dom::parser &, const simdjson::padded_string &);
    qint64 (*onDemand)(simdjson::ondemand::parser &, const simdjson::padded_string &);
};

} // namespace

int main(int argc, char **argv)
{
    // A process started with --first and a side's name ends here, before the application object
    // and the warm rounds are set up.
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0)
        return bench::printFirstDecode(argv[2], detailWithFiftyThousandUtterances(), Decoders{wireLayer, qtJson, simdjsonDom, simdjsonOnDemand});

    QCoreApplication application(argc, argv);
    bench::printSimdjsonKernels();
    const int freshResult = bench::compareFirstDecodesInFreshProcesses(
        "Transcript detail with 50,000 utterances",
        {{"wire", "wire layer and transcript decoder"},
         {"qt", "QJsonDocument"},
         {"dom", "simdjson DOM"},
         {"ondemand", "simdjson on-demand", 1.4}},
        15);

    const QByteArray bytes = detailWithFiftyThousandUtterances();
    // The reply as a body arrives: the wire layer reads it in place. The peers get it padded once.
    const simdjson::padded_string padded(bytes.constData(), std::size_t(bytes.size()));
    // Both parsers live outside the timed lambdas, so their buffers are reused from round to
    // round.
    simdjson::dom::parser domParser;
    simdjson::ondemand::parser onDemandParser;
    bench::Throughput throughput;
    // The lambdas capture the input and the parsers by reference, so these must outlive the
    // comparison. Each returns its checksum, which gives the decoded records a use.
    const int warmResult = bench::compareInTurns(
        "Transcript detail with 50,000 utterances (" + std::to_string(bytes.size() / 1024)
            + " KB), warm, the same records on every side",
        {
            {"wire layer and transcript decoder", throughput.timed("wire layer and transcript decoder", [&] { return wireLayer(bytes); })},
            {"the same through the parsed document", throughput.timed("the same through the parsed document", [&] { return wireLayerThroughDocument(bytes); })},
            {"QJsonDocument", throughput.timed("QJsonDocument", [&] { return qtJson(bytes); }), 0.3, 0.3},
            {"simdjson DOM", throughput.timed("simdjson DOM", [&] { return simdjsonDom(domParser, padded); })},
            {"simdjson on-demand", throughput.timed("simdjson on-demand", [&] { return simdjsonOnDemand(onDemandParser, padded); }), 1.4, 1.4},
        },
        30, bench::Cpu::compared);
    throughput.print(std::size_t(bytes.size()));
    // Both comparisons have run by now; the exit code is non-zero if either result is.
    return warmResult | freshResult;
}
