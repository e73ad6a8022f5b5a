// The reader over a generated transcript of 50,000 utterances against a QPlainTextEdit holding the
// same text as paragraphs: first paint, frame time while scrolling one viewport per step (median
// and 99th percentile), and memory growth after loading; and one find keystroke over all
// utterances against a plain case-insensitive QString::indexOf loop. Pairs run in turns; times and
// ratios are printed. Limits: first paint and frame time within 2 times the plain editor, memory
// within 2 times its growth, find within 3 times the plain loop. Run with QT_QPA_PLATFORM=offscreen.

#include "transcripts/reader/transcriptpassagesearch.h"
#include "transcripts/reader/transcriptrowdocumentview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace quendel;

namespace {

constexpr int utteranceCount = 50'000;
const QSize viewSize(900, 800);
const QString keystroke = QStringLiteral("budget r");

const QList<TranscriptUtterance> &transcript()
{
    static const QList<TranscriptUtterance> list = [] {
        static const char *phrases[] = {
            "Let's go over the budget review for the next quarter and see where we stand.",
            "I think the import feature is almost ready, we only need to finish the migration of the legacy exports.",
            "Okay.",
            "Could you share the numbers from last week? I'd like to compare them with the forecast before Friday.",
            "The customer feedback was mostly positive, although two of them asked for a faster onboarding and better documentation of the setup steps.",
            "Right, agreed.",
        };
        QList<TranscriptUtterance> made;
        made.reserve(utteranceCount);
        for (int i = 0; i < utteranceCount; ++i)
            made.append({QStringLiteral("Speaker %1").arg(i % 7), QString::fromLatin1(phrases[(i * 7 + i / 3) % 6]),
                         qint64(i) * 5000, qint64(i) * 5000 + 4500});
        return made;
    }();
    return list;
}

QString plainText()
{
    QStringList paragraphs;
    for (const TranscriptUtterance &u : transcript())
        paragraphs.append(u.speaker + QStringLiteral("  00:00\n") + u.text);
    return paragraphs.join(QStringLiteral("\n\n"));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * 0.99))];
}

/// Resident memory in kilobytes.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

struct Subject {
    std::function<QWidget *()> make;
    std::function<QScrollBar *(QWidget *)> scrollBar;
    std::function<QWidget *(QWidget *)> viewport;
};

Subject reader()
{
    return {[] {
                auto *view = new TranscriptRowDocumentView;
                view->resize(viewSize);
                view->updateContent(transcript(), false, true, {}, std::nullopt, nullptr, {}, {});
                return static_cast<QWidget *>(view);
            },
            [](QWidget *w) { return static_cast<TranscriptRowDocumentView *>(w)->verticalScrollBar(); },
            [](QWidget *w) { return static_cast<TranscriptRowDocumentView *>(w)->viewport(); }};
}

Subject plainEditor()
{
    static const QString text = plainText();
    return {[] {
                auto *edit = new QPlainTextEdit;
                edit->setReadOnly(true);
                edit->resize(viewSize);
                edit->setPlainText(text);
                return static_cast<QWidget *>(edit);
            },
            [](QWidget *w) { return static_cast<QPlainTextEdit *>(w)->verticalScrollBar(); },
            [](QWidget *w) { return static_cast<QPlainTextEdit *>(w)->viewport(); }};
}

/// Milliseconds from loading to the first painted frame.
double firstPaint(const Subject &subject)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> widget(subject.make());
    widget->show();
    const QPixmap frame = widget->grab();
    benchmark::DoNotOptimize(frame.cacheKey());
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return ms;
}

/// Milliseconds per scroll step of one viewport, each step painted.
std::vector<double> scrollFrames(const Subject &subject, int steps)
{
    std::unique_ptr<QWidget> widget(subject.make());
    widget->show();
    widget->grab();
    QScrollBar *bar = subject.scrollBar(widget.get());
    QWidget *viewport = subject.viewport(widget.get());
    std::vector<double> frames;
    for (int step = 0; step < steps; ++step) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + viewport->height());
        viewport->repaint();
        QCoreApplication::processEvents();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return frames;
}

qsizetype plainFind()
{
    qsizetype found = 0;
    for (const TranscriptUtterance &u : transcript()) {
        for (qsizetype from = 0;;) {
            const qsizetype at = u.text.indexOf(keystroke, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            ++found;
            from = at + keystroke.size();
        }
    }
    return found;
}

qsizetype readerFind()
{
    return findTranscriptPassages(transcript(), keystroke, std::nullopt).size();
}

void BM_ReaderFind(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readerFind());
}
BENCHMARK(BM_ReaderFind)->Unit(benchmark::kMillisecond);

void BM_PlainIndexOfFind(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plainFind());
}
BENCHMARK(BM_PlainIndexOfFind)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    transcript();
    plainText();
    const Subject ours = reader();
    const Subject peer = plainEditor();

    // Memory first, before either has warmed caches the other could share.
    const long before = residentKb();
    std::unique_ptr<QWidget> held(ours.make());
    held->show();
    held->grab();
    const long readerGrowth = residentKb() - before;
    held.reset();
    const long between = residentKb();
    held.reset(peer.make());
    held->show();
    held->grab();
    const long plainGrowth = residentKb() - between;
    held.reset();

    std::vector<double> paintOurs;
    std::vector<double> paintPeer;
    for (int turn = 0; turn < 5; ++turn) {
        paintOurs.push_back(firstPaint(ours));
        paintPeer.push_back(firstPaint(peer));
    }
    std::vector<double> framesOurs;
    std::vector<double> framesPeer;
    for (int turn = 0; turn < 3; ++turn) {
        const auto a = scrollFrames(ours, 100);
        framesOurs.insert(framesOurs.end(), a.begin(), a.end());
        const auto b = scrollFrames(peer, 100);
        framesPeer.insert(framesPeer.end(), b.begin(), b.end());
    }
    std::vector<double> findOurs;
    std::vector<double> findPeer;
    for (int turn = 0; turn < 21; ++turn) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(readerFind());
        findOurs.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        benchmark::DoNotOptimize(plainFind());
        findPeer.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    const double paintRatio = median(paintOurs) / median(paintPeer);
    const double frameRatio = median(framesOurs) / median(framesPeer);
    const double memoryRatio = double(std::max(readerGrowth, 1L)) / double(std::max(plainGrowth, 1L));
    const double findRatio = median(findOurs) / median(findPeer);
    std::printf("first paint: reader %.1f ms, plain editor %.1f ms, ratio %.2f (limit 2)\n", median(paintOurs),
                median(paintPeer), paintRatio);
    std::printf("scroll frame: reader median %.2f ms p99 %.2f ms, plain editor median %.2f ms p99 %.2f ms, ratio %.2f (limit 2)\n",
                median(framesOurs), percentile99(framesOurs), median(framesPeer), percentile99(framesPeer), frameRatio);
    std::printf("memory after loading: reader +%ld KiB, plain editor +%ld KiB, ratio %.2f (limit 2)\n", readerGrowth,
                plainGrowth, memoryRatio);
    std::printf("find keystroke: reader %.2f ms, plain indexOf loop %.2f ms, ratio %.2f (limit 3)\n", median(findOurs),
                median(findPeer), findRatio);
    const bool within = paintRatio <= 2 && frameRatio <= 2 && memoryRatio <= 2 && findRatio <= 3;
    return within ? 0 : 1;
}
