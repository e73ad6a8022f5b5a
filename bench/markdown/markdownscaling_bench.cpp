// Each crafted shape of outside Markdown grown from 50,000 to 400,000 characters, doubling: the time a
// Markdown view takes to show it (parse, lay out whole at 720 px, paint the first screen, let go) and the
// time to read it for assistive technology (the answer's plain text), min/median/max over rounds run in
// turns, and the ratio of each doubling and of the whole range. A cost linear in the text keeps every ratio near 2;
// the goal is 2.3 in processor time (the machine may be loaded, so the clock is printed beside it). Each size is also
// shown in a scrolled window on the running event loop, and the longest turn of the loop (the main thread's processor
// time) is held against a frame at 60 Hz: a text is laid out a slice at a time, so no size may hold one turn. Then quotes nested
// 20,000 and 100,000 deep are shown and painted whole. An argument picks the shapes whose name holds it.

#include "../inturns.h"
#include "markdown/inlinemarkdown.h"
#include "markdown/transcriptmarkdownview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScrollArea>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

using namespace quendel;

namespace {

constexpr int rounds = 5;
constexpr double doublingGoal = 2.3;
constexpr qsizetype sizes[] = {50'000, 100'000, 200'000, 400'000};
/// A frame at 60 Hz: a turn of the event loop longer than this drops frames.
constexpr double frameBudgetMs = 16.7;

struct Shape {
    const char *name;
    std::function<QString(qsizetype)> make;
    std::optional<QList<int>> citations;
};

QString repeatedTo(const QString &unit, qsizetype length)
{
    return unit.repeated((length + unit.size() - 1) / unit.size()).left(length);
}

/// `piece(0)`, `piece(1)`, … cut at `length`.
QString piecesTo(qsizetype length, const std::function<QString(int)> &piece)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += piece(i);
    return text.left(length);
}

QList<int> numbersUpTo(int last)
{
    QList<int> numbers;
    for (int n = 1; n <= last; ++n)
        numbers.append(n);
    return numbers;
}

std::vector<Shape> shapes()
{
    return {
        {"\"<\"", [](qsizetype n) { return QString(n, u'<'); }, std::nullopt},
        {"\"<a\"", [](qsizetype n) { return repeatedTo(QStringLiteral("<a"), n); }, std::nullopt},
        {"\"`a\" (code spans never closed)", [](qsizetype n) { return repeatedTo(QStringLiteral("`a"), n); }, std::nullopt},
        {"\"[\" (links never closed)", [](qsizetype n) { return QString(n, u'['); }, std::nullopt},
        {"\"word [1] \" cited", [](qsizetype n) { return repeatedTo(QStringLiteral("word [1] "), n); }, QList<int>{1}},
        {"one paragraph citing every sentence",
         [](qsizetype n) {
             return piecesTo(n, [](int sentence) {
                 return QStringLiteral("Sentence %1 says what was **agreed** and why [%2]. ").arg(sentence).arg(sentence % 40 + 1);
             });
         },
         numbersUpTo(40)},
        {"\">\" (quotes nested)", [](qsizetype n) { return QString(n, u'>'); }, std::nullopt},
        {"\"> \" (quotes nested)", [](qsizetype n) { return repeatedTo(QStringLiteral("> "), n); }, std::nullopt},
        {"lists nested deeper each line",
         [](qsizetype n) {
             return piecesTo(n, [](int depth) { return QString(2 * depth, u' ') + QStringLiteral("- item %1\n").arg(depth); });
         },
         std::nullopt},
        {"\"*_\" emphasis nested",
         [](qsizetype n) {
             const qsizetype half = n / 2 - 1;
             return repeatedTo(QStringLiteral("*_"), half) + QStringLiteral("xx") + repeatedTo(QStringLiteral("_*"), half);
         },
         std::nullopt},
        {"\"*a _b \" emphasis never closed", [](qsizetype n) { return repeatedTo(QStringLiteral("*a _b "), n); }, std::nullopt},
        {"a long table",
         [](qsizetype n) {
             return QStringLiteral("| Item | Owner | Note |\n|---|---|---|\n") + piecesTo(n - 36, [](int row) {
                        return QStringLiteral("| item %1 | speaker %2 | *agreed* at minute %1 |\n").arg(row).arg(row % 7);
                    });
         },
         std::nullopt},
        {"one long code line", [](qsizetype n) { return QStringLiteral("```\n") + QString(n - 4, u'x'); }, std::nullopt},
        {"a heading with a run of spaces", [](qsizetype n) { return QStringLiteral("# a") + QString(n - 4, u' ') + u'b'; },
         std::nullopt},
    };
}

/// What showing `text` costs: the view made, laid out whole at 720 px, its first screen painted, and let go.
void show(const QString &text, const std::optional<QList<int>> &citations, QImage &canvas)
{
    TranscriptMarkdownView view(text, citations, true, 15, 6);
    // Sized as a window sizes it: a view left at its default size would be laid out again, at that width, when painted.
    view.resize(720, 700);
    view.updateAvailableWidth(720);
    view.document();
    view.render(&canvas, QPoint(), QRegion(0, 0, 720, 700));
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// The longest turn of the event loop, in the main thread's processor time, while a view in a scrolled
/// window takes `text` (set in a turn of its own) and lays it out whole, painting as it goes.
double longestTurn(const QString &text, const std::optional<QList<int>> &citations)
{
    QScrollArea window;
    window.setWidgetResizable(true);
    auto *view = new TranscriptMarkdownView(QString(), citations, true, 15, 6);
    window.setWidget(view);
    window.resize(740, 700);
    window.show();
    QCoreApplication::processEvents();
    double longest = 0;
    double lastCpu = threadCpuMs();
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const double cpu = threadCpuMs();
        longest = std::max(longest, cpu - lastCpu);
        lastCpu = cpu;
    });
    QEventLoop loop;
    bool set = false;
    QTimer done;
    done.setInterval(5);
    QElapsedTimer since;
    since.start();
    QObject::connect(&done, &QTimer::timeout, [&] {
        if ((set && view->isLaidOutWhole()) || since.elapsed() > 60'000)
            loop.quit();
    });
    QTimer::singleShot(0, view, [&] {
        view->setText(text);
        set = true;
    });
    watch.start();
    done.start();
    loop.exec();
    return longest;
}

struct Series {
    std::vector<std::vector<double>> wall; // by size, by round
    std::vector<std::vector<double>> cpu;
};

/// Every size once per round, the size that starts moving along each round. Work that takes under 20 ms at
/// the smallest size is repeated in each measure so that the clock's grain and a stray interruption weigh little.
Series timeInTurns(const std::function<void(qsizetype)> &work)
{
    qint64 unused = 0;
    work(sizes[0]); // warmed up: fonts, formats and allocations made once
    const double once = bench::measure([&] {
        work(sizes[0]);
        return qint64(0);
    }, unused).wall;
    const int repeats = once >= 20 ? 1 : int(std::ceil(20 / std::max(once, 0.01)));
    const std::size_t count = std::size(sizes);
    Series series{std::vector<std::vector<double>>(count), std::vector<std::vector<double>>(count)};
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < count; ++turn) {
            const std::size_t index = (turn + std::size_t(round)) % count;
            const bench::Measured measured = bench::measure([&] {
                for (int repeat = 0; repeat < repeats; ++repeat)
                    work(sizes[index]);
                return qint64(0);
            }, unused);
            series.wall[index].push_back(measured.wall / repeats);
            series.cpu[index].push_back(measured.cpu / repeats);
        }
    }
    return series;
}

/// Prints each size's times and each doubling's ratio; false when a doubling's median CPU ratio misses the goal.
bool report(const char *what, const Series &series)
{
    bool met = true;
    std::printf("  %s\n", what);
    for (std::size_t index = 0; index < std::size(sizes); ++index) {
        const bench::Timing wall = bench::timingOf(series.wall[index]);
        const bench::Timing cpu = bench::timingOf(series.cpu[index]);
        std::printf("    %7lld chars  clock min %8.1f median %8.1f max %8.1f ms   CPU min %8.1f median %8.1f max %8.1f ms",
                    static_cast<long long>(sizes[index]), wall.minimum, wall.median, wall.maximum, cpu.minimum, cpu.median,
                    cpu.maximum);
        if (index > 0) {
            const bench::Timing before = bench::timingOf(series.cpu[index - 1]);
            const double ratio = cpu.median / before.median;
            const double wallRatio = wall.median / bench::timingOf(series.wall[index - 1]).median;
            const bench::Timing perRound = bench::roundRatios(series.cpu[index], series.cpu[index - 1]);
            std::printf("   doubling: CPU %.2f (rounds %.2f to %.2f), clock %.2f  goal <= %.1f: %s", ratio,
                        perRound.minimum, perRound.maximum, wallRatio, doublingGoal, ratio <= doublingGoal ? "met" : "missed");
            met = met && ratio <= doublingGoal;
        }
        std::printf("\n");
    }
    // A step between two sizes shows as one high doubling and lower ones after it; the whole range tells a step
    // from a growth.
    const std::size_t last = std::size(sizes) - 1;
    std::printf("    %lld to %lld chars (%lldx the text): CPU x%.2f\n", static_cast<long long>(sizes[0]),
                static_cast<long long>(sizes[last]), static_cast<long long>(sizes[last] / sizes[0]),
                bench::timingOf(series.cpu[last]).median / bench::timingOf(series.cpu[0]).median);
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QImage canvas(720, 700, QImage::Format_ARGB32_Premultiplied);
    int missed = 0;
    for (const Shape &shape : shapes()) {
        if (!QString::fromUtf8(shape.name).contains(only))
            continue;
        std::printf("%s (%d rounds in turns)\n", shape.name, rounds);
        std::vector<QString> texts;
        for (const qsizetype size : sizes)
            texts.push_back(shape.make(size));
        const auto textOf = [&](qsizetype size) -> const QString & {
            return texts.at(std::size_t(std::find(std::begin(sizes), std::end(sizes), size) - std::begin(sizes)));
        };
        missed += !report("shown in a Markdown view", timeInTurns([&](qsizetype size) { show(textOf(size), shape.citations, canvas); }));
        std::printf("  longest turn of the event loop while shown in a window (processor time, goal <= %.1f ms)\n",
                    frameBudgetMs);
        for (std::size_t index = 0; index < std::size(sizes); ++index) {
            std::vector<double> turns;
            for (int round = 0; round < 3; ++round)
                turns.push_back(longestTurn(texts[index], shape.citations));
            const bench::Timing timing = bench::timingOf(turns);
            std::printf("    %7lld chars  min %7.1f median %7.1f max %7.1f ms: %s\n", static_cast<long long>(sizes[index]),
                        timing.minimum, timing.median, timing.maximum, timing.median <= frameBudgetMs ? "met" : "missed");
            missed += timing.median > frameBudgetMs;
        }
        std::fflush(stdout);
        missed += !report("read for assistive technology",
                          timeInTurns([&](qsizetype size) { markdown::fullMarkdownAttributedText(textOf(size)); }));
    }
    if (only.isEmpty() || QStringLiteral("nested quotes").contains(only)) {
        std::printf("nested quotes shown and painted whole\n");
        for (const qsizetype depth : {20'000, 100'000}) {
            const QString text = QString(depth, u'>') + QStringLiteral(" end");
            const auto start = std::chrono::steady_clock::now();
            TranscriptMarkdownView view(text, std::nullopt, true, 15, 6);
            view.updateAvailableWidth(720);
            const qreal height = view.document().height();
            view.resize(720, int(std::ceil(height)));
            QImage whole(720, 700, QImage::Format_ARGB32_Premultiplied);
            for (int top = 0; top < int(height); top += 700)
                view.render(&whole, QPoint(), QRegion(0, top, 720, 700));
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf("  %6lld levels: shown and painted in %.1f ms, %.0f px high, text kept: %s\n",
                        static_cast<long long>(depth), ms, height, view.plainText().endsWith(QStringLiteral(" end")) ? "yes" : "no");
        }
    }
    std::printf("%s\n", missed == 0 ? "every doubling met its goal" : "some doublings missed their goal");
    return 0;
}
