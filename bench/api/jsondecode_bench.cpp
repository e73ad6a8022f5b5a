// Decoding a 5 MB reply through the JSON wire layer (parse, converted key lookups, lenient readings)
// against a plain QJsonDocument parse of the same bytes.

#include "api/json/json.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

using namespace quendel;

namespace {

// An array of transcript-like objects with snake_case keys, numbers in several forms, and nested lists.
const QByteArray &fiveMegabyteDocument()
{
    static const QByteArray bytes = [] {
        QByteArray text = "{\"data\":{\"transcripts\":[";
        for (int index = 0; text.size() < 5 * 1024 * 1024; ++index) {
            if (index > 0)
                text += ',';
            const QByteArray number = QByteArray::number(index);
            text += "{\"uuid\":\"" + number + "-6f1c2a\",\"id\":" + number
                    + ",\"title\":\"Weekly planning meeting number " + number
                    + "\",\"created_at\":\"2024-05-01T09:30:00.250Z\",\"updated_at\":1714555800000"
                      ",\"duration_seconds\":\"3600\",\"starred\":\" yes \",\"is_shared\":false"
                      ",\"language\":\"en\",\"speakers\":[\"Alice\",\"Bob\"],\"score\":0.75}";
        }
        text += "],\"has_more\":true}}";
        return text;
    }();
    return bytes;
}

void decodeThroughWireLayer(benchmark::State &state)
{
    const QByteArray &bytes = fiveMegabyteDocument();
    for (auto _ : state) {
        const Json document = parseJson(bytes);
        const JsonObject data = JsonObject(JsonValue{document}).requiredObject("data");
        qint64 checksum = data.optionalBool("hasMore").value_or(false) ? 1 : 0;
        for (const JsonValue element : data.requiredArray("transcripts")) {
            const JsonObject transcript = element.requiredObject();
            checksum += decodeStringOrNumber(transcript, "uuid").size();
            checksum += decodeStringOrNumber(transcript, "id").size();
            checksum += transcript.requiredString("title").size();
            checksum += qint64(decodeLenientDate(transcript, "createdAt").value_or(0));
            checksum += qint64(decodeLenientDate(transcript, "updatedAt").value_or(0));
            checksum += decodeLenientInt(transcript, "durationSeconds").value_or(0);
            checksum += decodeLenientBool(transcript, "starred").value_or(false) ? 1 : 0;
            checksum += decodeLenientBool(transcript, "isShared").value_or(false) ? 1 : 0;
            checksum += decodeLenientString(transcript, "language").value_or(QString()).size();
            for (const JsonValue speaker : transcript.requiredArray("speakers"))
                checksum += speaker.requiredString().size();
            checksum += qint64(transcript.optionalDouble("score").value_or(0) * 4);
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(decodeThroughWireLayer)->Unit(benchmark::kMillisecond);

void parseWithQJsonDocument(benchmark::State &state)
{
    const QByteArray &bytes = fiveMegabyteDocument();
    for (auto _ : state) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        benchmark::DoNotOptimize(document.isObject());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(parseWithQJsonDocument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
