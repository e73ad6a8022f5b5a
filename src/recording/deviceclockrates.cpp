#include "recording/deviceclockrates.h"

#include <QHash>

namespace quendel {

void shareDeviceClockRates(std::span<std::optional<TrackInfo>> tracks)
{
    struct Shown {
        double rate = 0;
        std::uint64_t frames = 0;
    };
    QHash<QByteArray, Shown> shown;
    for (const std::optional<TrackInfo> &track : tracks) {
        if (!track)
            continue;
        const std::vector<ClockSpan> &spans = track->clockSpans;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const ClockSpan &span = spans[i];
            if (!span.rate || span.tooShortToTellItsRate || span.device.isEmpty())
                continue;
            const std::uint64_t end = i + 1 < spans.size() ? spans[i + 1].firstFrame : track->totalFrames;
            const std::uint64_t frames = end > span.firstFrame ? end - span.firstFrame : 0;
            Shown &known = shown[span.device];
            if (frames > known.frames)
                known = {*span.rate, frames};
        }
    }
    for (std::optional<TrackInfo> &track : tracks) {
        if (!track)
            continue;
        for (ClockSpan &span : track->clockSpans) {
            if (!span.tooShortToTellItsRate || span.rate)
                continue;
            const auto known = shown.constFind(span.device);
            if (known != shown.constEnd())
                span.rate = known->rate;
        }
    }
}

} // namespace quendel
