#include "recording/polyphaseresampler.h"

#include <gtest/gtest.h>
#include <samplerate.h>

#include <cmath>
#include <vector>

using namespace quendel;

namespace {

struct Rates {
    std::int64_t source;
    std::int64_t target;
};

// The ratios a mix meets: a 44.1 kHz microphone, a narrow-band one, a studio rate converted down,
// and a 48 kHz track mixed to 44.1 kHz.
const Rates commonRates[] = {{44100, 48000}, {16000, 48000}, {96000, 48000}, {48000, 44100}};

std::string ratesName(const testing::TestParamInfo<Rates> &info)
{
    return std::to_string(info.param.source) + "to" + std::to_string(info.param.target);
}

std::vector<float> tone(std::int64_t rate, double frequency, double amplitude, std::int64_t frames)
{
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i)
        samples[std::size_t(i)] = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / double(rate)));
    return samples;
}

std::vector<float> converted(const PolyphaseResampler &filter, const std::vector<float> &input)
{
    std::vector<float> output(static_cast<std::size_t>(filter.outputFrames(std::int64_t(input.size()))));
    filter.convert(input, 0, output);
    return output;
}

// A sine of `frequency` fitted to the middle half of `samples` by least squares: its amplitude,
// and what is left over (distortion, noise, images, other frequencies) relative to it in dB.
struct ToneFit {
    double amplitude = 0;
    double restDecibels = 0;
};

ToneFit fitTone(const std::vector<float> &samples, double rate, double frequency)
{
    const std::size_t first = samples.size() / 4;
    const std::size_t last = samples.size() * 3 / 4;
    const auto basis = [&](std::size_t n) {
        const double angle = 2 * M_PI * frequency * double(n) / rate;
        return std::pair{std::sin(angle), std::cos(angle)};
    };
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t n = first; n < last; ++n) {
        const auto [s, c] = basis(n);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += samples[n] * s;
        yc += samples[n] * c;
    }
    const double determinant = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / determinant;
    const double b = (yc * ss - ys * sc) / determinant;
    double rest = 0, fitted = 0;
    for (std::size_t n = first; n < last; ++n) {
        const auto [s, c] = basis(n);
        const double model = a * s + b * c;
        rest += (samples[n] - model) * (samples[n] - model);
        fitted += model * model;
    }
    return {std::hypot(a, b), 10 * std::log10(rest / fitted)};
}

// Where an output's energy is centred, in output frames, around its loudest frame.
double energyCentre(const std::vector<float> &samples)
{
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > std::fabs(samples[loudest]))
            loudest = i;
    }
    double weighted = 0, energy = 0;
    for (std::size_t i = loudest - 64; i <= loudest + 64; ++i) {
        weighted += double(i) * samples[i] * samples[i];
        energy += double(samples[i]) * samples[i];
    }
    return weighted / energy;
}

double lowerNyquist(const Rates &rates)
{
    return 0.5 * double(std::min(rates.source, rates.target));
}

class PolyphaseResamplerTest : public testing::TestWithParam<Rates> {};

// Tones inside the pass band, up to its edge at 80 % of the lower Nyquist rate, come out at their
// frequency and level and alone: no distortion, noise, images or folded-back copies within 90 dB.
TEST_P(PolyphaseResamplerTest, PassBandTonesComeOutCleanAtTheirFrequencyAndLevel)
{
    const Rates rates = GetParam();
    const auto filter = PolyphaseResampler::forRates(rates.source, rates.target);
    ASSERT_TRUE(filter);
    for (const double share : {0.05, 0.5, 0.8}) {
        const double frequency = share * lowerNyquist(rates);
        const ToneFit fit = fitTone(converted(*filter, tone(rates.source, frequency, 0.5, rates.source)),
                                    double(rates.target), frequency);
        EXPECT_NEAR(fit.amplitude, 0.5, 0.5e-4) << frequency << " Hz"; // within 0.001 dB
        EXPECT_LT(fit.restDecibels, -90) << frequency << " Hz";
    }
}

// What would fold back into the output is rejected by at least 95 dB: a tone above the output's
// Nyquist rate when converting down; when converting up, the images of a tone half-way through the
// transition band, which lie just inside the stop band (the tone itself comes out at half height).
TEST_P(PolyphaseResamplerTest, StopBandIsRejected)
{
    const Rates rates = GetParam();
    const auto filter = PolyphaseResampler::forRates(rates.source, rates.target);
    ASSERT_TRUE(filter);
    if (rates.target < rates.source) {
        for (const double share : {1.0, 1.05, 1.6}) {
            const double frequency = share * lowerNyquist(rates);
            if (frequency >= 0.5 * double(rates.source))
                continue;
            const std::vector<float> output = converted(*filter, tone(rates.source, frequency, 0.5, rates.source));
            float loudest = 0;
            for (std::size_t i = output.size() / 4; i < output.size() * 3 / 4; ++i)
                loudest = std::max(loudest, std::fabs(output[i]));
            EXPECT_LT(20 * std::log10(loudest / 0.5), -95) << frequency << " Hz";
        }
    } else {
        const double frequency = 0.9 * lowerNyquist(rates);
        const ToneFit fit = fitTone(converted(*filter, tone(rates.source, frequency, 0.5, rates.source)),
                                    double(rates.target), frequency);
        EXPECT_NEAR(fit.amplitude, 0.25, 0.01);
        EXPECT_LT(fit.restDecibels + 20 * std::log10(fit.amplitude / 0.5), -95) << frequency << " Hz";
    }
}

// The mixer aligns tracks to the millisecond and libsamplerate converts the fine ratios: a click
// comes out where libsamplerate puts it, which is where it was in time, with no delay added.
TEST_P(PolyphaseResamplerTest, ClickLandsWhereLibsamplerateAndTimePutIt)
{
    const Rates rates = GetParam();
    const auto filter = PolyphaseResampler::forRates(rates.source, rates.target);
    ASSERT_TRUE(filter);
    // Not on a frame both rates share, so the filter's fractional phases are tested.
    const std::int64_t clickFrame = rates.source / 10 + 37;
    std::vector<float> input(std::size_t(rates.source / 5), 0.0f);
    input[std::size_t(clickFrame)] = 1.0f;

    const std::vector<float> ours = converted(*filter, input);
    std::vector<float> theirs(ours.size() + 64);
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = long(input.size());
    data.data_out = theirs.data();
    data.output_frames = long(theirs.size());
    data.src_ratio = double(rates.target) / double(rates.source);
    data.end_of_input = 1;
    ASSERT_EQ(src_simple(&data, SRC_SINC_FASTEST, 1), 0);
    theirs.resize(std::size_t(data.output_frames_gen));

    const double expected = double(clickFrame) * double(rates.target) / double(rates.source);
    EXPECT_NEAR(energyCentre(ours), expected, 0.02);
    EXPECT_NEAR(energyCentre(ours), energyCentre(theirs), 0.05);
}

INSTANTIATE_TEST_SUITE_P(CommonRates, PolyphaseResamplerTest, testing::ValuesIn(commonRates), ratesName);

// Any stretch of the output can be made on its own, from any output frame on, and comes out as in
// one pass; past the input's ends the filter reads silence, also for inputs shorter than its reach.
TEST(PolyphaseResamplerEdgesTest, StretchesAndShortInputsMatchOnePass)
{
    const auto filter = PolyphaseResampler::forRates(44100, 48000);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->outputFrames(0), 0);
    EXPECT_EQ(filter->outputFrames(1), 2); // times 0 and 147 / 160
    EXPECT_EQ(filter->outputFrames(147), 160);
    EXPECT_EQ(filter->outputFrames(148), 162);

    const std::vector<float> input = tone(44100, 3000, 0.5, 2000);
    const std::vector<float> whole = converted(*filter, input);
    for (const std::int64_t first : {std::int64_t(0), std::int64_t(1), std::int64_t(159), std::int64_t(1000),
                                     std::int64_t(whole.size()) - 5}) {
        std::vector<float> stretch(std::min<std::size_t>(300, whole.size() - std::size_t(first)));
        filter->convert(input, first, stretch);
        for (std::size_t i = 0; i < stretch.size(); ++i)
            ASSERT_EQ(stretch[i], whole[std::size_t(first) + i]) << "from " << first << ", frame " << i;
    }

    // Three frames, far shorter than the filter's reach, convert as they do amid silence (whole
    // steps of 147 input frames from its start, so the phases line up).
    const std::vector<float> shortInput{0.25f, 1.0f, -0.5f};
    const std::vector<float> alone = converted(*filter, shortInput);
    ASSERT_EQ(alone.size(), 4u);
    std::vector<float> amidSilence(2 * 147, 0.0f);
    amidSilence.insert(amidSilence.end(), shortInput.begin(), shortInput.end());
    amidSilence.resize(amidSilence.size() + 2 * 147, 0.0f);
    std::vector<float> padded(alone.size());
    filter->convert(amidSilence, 2 * 160, padded);
    for (std::size_t i = 0; i < alone.size(); ++i)
        EXPECT_NEAR(alone[i], padded[i], 1e-6) << "frame " << i;
    EXPECT_GT(alone[1], 0.8f);
}

// Ratios that would need thousands of phases, as a drifting clock's, are left to libsamplerate;
// so are rates that are not rates.
TEST(PolyphaseResamplerEdgesTest, FineRatiosAndBadRatesGetNoFilter)
{
    EXPECT_FALSE(PolyphaseResampler::forRates(5000, 5001));
    EXPECT_FALSE(PolyphaseResampler::forRates(48000, 48007));
    EXPECT_FALSE(PolyphaseResampler::forRates(0, 48000));
    EXPECT_FALSE(PolyphaseResampler::forRates(44100, -48000));
    EXPECT_TRUE(PolyphaseResampler::forRates(11025, 48000));
    EXPECT_TRUE(PolyphaseResampler::forRates(8000, 44100));
}

} // namespace
