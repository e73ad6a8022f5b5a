// Decoding a transcript detail reply with 50,000 utterances into its records: the wire layer and the
// transcript decoder against QJsonDocument and against the bare parser building the same utterance
// records and detail fields, timed in turns; and the first decode of each in a fresh process.

#include "api/json/json.h"
#include "api/models/transcriptdetailresponse.h"
#include "../inturns.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <charconv>
#include <cstring>
#include <simdjson.h>

using namespace quendel;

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

qint64 wireLayer(const QByteArray &bytes)
{
    const auto response = decodeJson<TranscriptDetailResponse>(bytes);
    const TranscriptDetail &detail = *response.transcript;
    return checksumOf(detail.recordId, detail.uuid, detail.headline, detail.createdAt.value_or(0), detail.isStarred,
                      detail.duration.value_or(0), detail.text, detail.utterances());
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

QString qString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

qint64 bareParser(simdjson::dom::parser &parser, const QByteArray &bytes)
{
    const simdjson::dom::element root = parser.parse(bytes.constData(), std::size_t(bytes.size()));
    const simdjson::dom::object transcript = root["transcript"];
    QList<TranscriptUtterance> utterances;
    const simdjson::dom::array list = transcript["utterances"];
    utterances.reserve(qsizetype(list.size()));
    for (const simdjson::dom::object object : list) {
        utterances.append({qString(object["speaker"]), qString(object["text"]), int64_t(object["start"]),
                           int64_t(object["end"])});
    }
    const std::string_view durationText = transcript["duration"];
    qint64 duration = 0;
    std::from_chars(durationText.data(), durationText.data() + durationText.size(), duration);
    return checksumOf(QString::number(int64_t(transcript["id"])), qString(transcript["uuid"]),
                      qString(transcript["headline"]),
                      parseLenientDateString(qString(transcript["created_at"])).value_or(0),
                      bool(transcript["starred"]), duration, qString(transcript["formatted_text"]), utterances);
}

// One decode by the named side in this fresh process, its time printed.
int firstDecode(const char *side)
{
    const QByteArray bytes = detailWithFiftyThousandUtterances();
    simdjson::dom::parser parser;
    qint64 checksum = 0;
    const double milliseconds = bench::measure(
        [&]() -> qint64 {
            if (std::strcmp(side, "qt") == 0)
                return qtJson(bytes);
            if (std::strcmp(side, "simdjson") == 0)
                return bareParser(parser, bytes);
            return wireLayer(bytes);
        },
        checksum).wall;
    std::printf("%.3f\n", milliseconds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0)
        return firstDecode(argv[2]);

    QCoreApplication application(argc, argv);
    std::printf("First decode in a fresh process (%s):\n", "a new process per side");
    for (const char *side : {"wire", "qt", "simdjson"}) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first"), QString::fromLatin1(side)});
        process.waitForFinished(-1);
        std::printf("  %-10s %s ms\n", side, process.readAllStandardOutput().trimmed().constData());
    }

    const QByteArray bytes = detailWithFiftyThousandUtterances();
    simdjson::dom::parser parser;
    return bench::compareInTurns(
        "Transcript detail with 50,000 utterances, warm, the same records on every side",
        {
            {"wire layer and transcript decoder", [&] { return wireLayer(bytes); }},
            {"QJsonDocument", [&] { return qtJson(bytes); }, 0.3, 0.3},
            {"bare simdjson DOM", [&] { return bareParser(parser, bytes); }, 2.0, 2.0},
        },
        30, bench::Cpu::compared);
}
