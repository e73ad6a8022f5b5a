// Decoding a transcript detail reply with 50,000 utterances into its records, against a plain
// nlohmann-json parse of the same bytes.

#include "api/json/json.h"
#include "api/models/transcriptdetailresponse.h"

#include <benchmark/benchmark.h>

using namespace quendel;

namespace {

const QByteArray &detailWithFiftyThousandUtterances()
{
    static const QByteArray bytes = [] {
        QByteArray text = R"({"code": 200, "transcript": {"id": 4711, "uuid": "b1f2", "headline": "All hands",)"
                          R"("created_at": "2024-05-01T09:30:00Z", "starred": true, "duration": "3600",)"
                          R"("formatted_text": "Long text", "utterances": [)";
        for (int index = 0; index < 50000; ++index) {
            if (index > 0)
                text += ',';
            const QByteArray start = QByteArray::number(qint64(index) * 2000);
            text += R"({"speaker": "Speaker )" + QByteArray::number(index % 7) + R"(", "text": "Utterance number )"
                    + QByteArray::number(index) + R"( with a few words in it.", "start": )" + start
                    + R"(, "end": )" + QByteArray::number(qint64(index) * 2000 + 1800) + '}';
        }
        text += "]}}";
        return text;
    }();
    return bytes;
}

void decodeTranscriptDetail(benchmark::State &state)
{
    const QByteArray &bytes = detailWithFiftyThousandUtterances();
    for (auto _ : state) {
        const auto response = decodeJson<TranscriptDetailResponse>(bytes);
        benchmark::DoNotOptimize(response.transcript->utteranceContent.utterances.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(decodeTranscriptDetail)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void parseOnly(benchmark::State &state)
{
    const QByteArray &bytes = detailWithFiftyThousandUtterances();
    for (auto _ : state) {
        const Json document = parseJson(bytes);
        benchmark::DoNotOptimize(document.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
