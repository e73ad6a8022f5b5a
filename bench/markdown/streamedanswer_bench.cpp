// A 1 MB answer streamed at the service's pace, eight ways: into a chat bubble prose of many blocks, one
// paragraph, one code block, one quote, one table, and two crafted ones, one code line and one table cell; and
// an Ask answer with a citation in every sentence, revealed at the Ask screen's pace as it arrives. Each sits in
// a scroll area that follows its end, as on screen. It runs on the platform QT_QPA_PLATFORM names (offscreen when
// unset; under `xvfb-run -a` with QT_QPA_PLATFORM=xcb on a real X server, where painting reaches a window). For
// each it prints, min/median/max over rounds, the longest turn of the event loop on the clock (what a user
// waits) and in the main thread's processor time, each against the goal of 50 ms, and how long after the
// answer's end it was laid out whole; then the median cost of a tick early and late in the answer (the main
// thread's part: for the chat the new text set, the height asked at the bubble's width and the bottom painted;
// for the Ask answer one reveal step with the same) with its ratio against a goal of 1.5. Beside them stands
// QTextDocument::setMarkdown on the whole answer with its layout, which cannot be sliced: one turn, whatever
// its length. Arguments: a word picks the answers whose name holds it; --rounds=N (3 by default); --turns
// skips the ticks and the peer; --no-peer skips the peer.

#include "core/clock.h"
#include "markdown/askstreamingtext.h"
#include "transcripts/chat/transcriptchatbubble.h"
#include "transcripts/chat/transcriptchatscrollbehavior.h"
#include "markdown/transcriptmarkdownview.h"

#include "../inturns.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace quendel;

namespace {

constexpr qsizetype answerBytes = 1'000'000;
// The service's pace: about 1 MB a second, handed to the view in one piece per 35 ms flush.
constexpr qsizetype pieceBytes = 35'000;
constexpr int pieceMs = 35;
constexpr double turnGoalMs = 50;
constexpr double tickRatioGoal = 1.5;

/// `opening`, then `piece(0)`, `piece(1)`, … until the answer is 1 MB long.
QString answerOf(const QString &opening, const std::function<QString(int)> &piece)
{
    QString text = opening;
    for (int i = 0; text.size() < answerBytes; ++i)
        text += piece(i);
    return text;
}

QString proseAnswer()
{
    return answerOf({}, [](int section) {
        return QStringLiteral("## Part %1 of the answer\n\n").arg(section)
               + QStringLiteral("The meeting came back to item %1 several times: **the budget** was *discussed*, "
                                "and [the notes](https://example.invalid/%1) hold `figure-%1`. Speaker %2 asked "
                                "for a summary of what changed since the review of week %1.\n\n")
                     .arg(section)
                     .arg(section % 7)
               + QStringLiteral("- first point of section %1\n- second point, with *emphasis* %1\n\n").arg(section)
               + QStringLiteral("> Quoted remark number %1.\n\n```\ncode line %1\n```\n\n").arg(section);
    });
}

QString paragraphAnswer()
{
    return answerOf({}, [](int sentence) {
        return QStringLiteral("Sentence %1 of one long paragraph says *what* was **agreed** and why. ").arg(sentence);
    });
}

QString codeAnswer()
{
    return answerOf(QStringLiteral("```cpp\n"), [](int line) {
        return QStringLiteral("    total += weigh(items[%1], factor * %2); // step %1\n").arg(line).arg(line % 13);
    });
}

QString quoteAnswer()
{
    return answerOf({}, [](int line) { return QStringLiteral("> Quoted line %1 says *what* was **agreed** and why.\n").arg(line); });
}

QString citedAnswer()
{
    return answerOf({}, [](int sentence) {
        return QStringLiteral("Sentence %1 of the answer says *what* was **agreed** and why [%2]. ")
                   .arg(sentence)
                   .arg(sentence % 12 + 1)
               + (sentence % 9 == 8 ? QStringLiteral("\n\n") : QString());
    });
}

QList<int> citationNumbers()
{
    QList<int> numbers;
    for (int n = 1; n <= 12; ++n)
        numbers.append(n);
    return numbers;
}

QString tableAnswer()
{
    return answerOf(QStringLiteral("| Item | Owner | Note |\n|---|---|---|\n"), [](int row) {
        return QStringLiteral("| item %1 | speaker %2 | *agreed* at minute %1 |\n").arg(row).arg(row % 7);
    });
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/// A list in a scroll area that follows its end while the answer streams, as the chat and the Ask screen are.
struct FollowingList {
    FollowingList()
    {
        area.setWidgetResizable(true);
        list = new QWidget;
        layout = new QVBoxLayout(list);
        layout->setAlignment(Qt::AlignTop);
        area.setWidget(list);
        area.resize(720, 700);
        follow = new TranscriptChatScrollBehavior(&area);
        follow->setStreaming(true);
    }

    QScrollArea area;
    QWidget *list = nullptr;
    QVBoxLayout *layout = nullptr;
    TranscriptChatScrollBehavior *follow = nullptr;
};

/// Where an answer streams: shows a longer text of it, says when all of it is on screen and laid out.
class StreamedSurface {
public:
    virtual ~StreamedSurface() = default;
    virtual void show(const QString &text, bool streaming) = 0;
    virtual bool isLaidOutWhole() = 0;
    /// One tick of the main thread while the answer streams, and the bottom painted.
    virtual void tick(const QString &text, QImage &canvas) = 0;
};

/// A chat bubble for the answer.
class ChatSurface : public StreamedSurface {
public:
    ChatSurface()
    {
        bubble = new TranscriptChatBubble(TranscriptChatMessage::make(TranscriptChatMessage::Role::Assistant, {}, true,
                                                                      QDateTime::currentDateTimeUtc()),
                                          {}, window.list);
        window.layout->addWidget(bubble);
        window.area.show();
    }

    void show(const QString &text, bool streaming) override
    {
        bubble->setMessage(TranscriptChatMessage{bubble->message().id, TranscriptChatMessage::Role::Assistant, text,
                                                 streaming, bubble->message().createdAt});
    }
    bool isLaidOutWhole() override { return static_cast<TranscriptMarkdownView *>(bubble->body())->isLaidOutWhole(); }
    void tick(const QString &text, QImage &canvas) override
    {
        show(text, true);
        // At the width the chat gives the bubble: a question at another width would lay the answer out again.
        const int height = bubble->heightForWidth(bubble->width());
        bubble->render(&canvas, QPoint(), QRegion(0, std::max(0, height - 700), 720, 700));
    }

private:
    FollowingList window;
    TranscriptChatBubble *bubble = nullptr;
};

/// An Ask answer with citations, revealed at a steady pace as the Ask screen shows it: `shown` whole when it
/// appears, what follows paced. Ticks of the reveal run on `clock` when one is given, on the uptime clock otherwise.
class AskSurface : public StreamedSurface {
public:
    explicit AskSurface(const Clock *clock = nullptr, const QString &shown = {})
    {
        text = new AskStreamingText(citationNumbers(), window.list);
        text->setReduceMotion(false);
        if (clock)
            text->presenter().setClock(clock);
        text->setAnswer(shown, true, false);
        window.layout->addWidget(text);
        window.area.show();
    }

    void show(const QString &answer, bool streaming) override { text->setAnswer(answer, streaming, false); }
    bool isLaidOutWhole() override
    {
        auto *markdown = qobject_cast<TranscriptMarkdownView *>(text->content());
        return !text->presenter().isRevealing() && markdown && markdown->isLaidOutWhole();
    }
    /// The new text arrives untimed; the tick is one step of the reveal, as its timer would run it.
    void tick(const QString &, QImage &canvas) override
    {
        text->presenter().step();
        QWidget *content = text->content();
        const int height = content->heightForWidth(content->width());
        content->render(&canvas, QPoint(), QRegion(0, std::max(0, height - 700), 720, 700));
    }

    AskStreamingText *text = nullptr;

private:
    FollowingList window;
};

/// Times the main thread gave up the processor: by waiting (a lock, a page read, the worker) or because the
/// scheduler ran another thread in its place (a loaded machine).
struct Switches {
    long waited = 0;
    long preempted = 0;
};

Switches threadSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

struct Turns {
    double longestCpu = 0;
    double longestWall = 0;
    double longestWallCpu = 0; // the processor time within the longest turn on the clock
    Switches longestWallSwitches; // and how often the thread gave up the processor in it
    double laidOutAfterEndMs = -1; // -1: not within 20 s
};

/// Streams `answer` into `surface` on the running event loop and watches every turn.
Turns streamInEventLoop(StreamedSurface &surface, const QString &answer)
{
    QCoreApplication::processEvents();
    Turns turns;
    QElapsedTimer sinceTurn;
    double lastCpu = threadCpuMs();
    sinceTurn.start();
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    Switches lastSwitches = threadSwitches();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const double wall = double(sinceTurn.nsecsElapsed()) / 1e6;
        sinceTurn.restart();
        const double cpu = threadCpuMs();
        const Switches switches = threadSwitches();
        if (wall > turns.longestWall) {
            turns.longestWall = wall;
            turns.longestWallCpu = cpu - lastCpu;
            turns.longestWallSwitches = {switches.waited - lastSwitches.waited, switches.preempted - lastSwitches.preempted};
        }
        turns.longestCpu = std::max(turns.longestCpu, cpu - lastCpu);
        lastCpu = cpu;
        lastSwitches = switches;
    });
    qsizetype sent = 0;
    QEventLoop loop;
    QElapsedTimer sinceEnd;
    QTimer whole;
    whole.setInterval(5);
    QObject::connect(&whole, &QTimer::timeout, [&] {
        if (surface.isLaidOutWhole())
            turns.laidOutAfterEndMs = double(sinceEnd.elapsed());
        if (surface.isLaidOutWhole() || sinceEnd.elapsed() > 20'000)
            loop.quit();
    });
    QTimer service;
    service.setTimerType(Qt::PreciseTimer);
    service.setInterval(pieceMs);
    QObject::connect(&service, &QTimer::timeout, [&] {
        sent = std::min(answer.size(), sent + pieceBytes);
        surface.show(answer.left(sent), sent < answer.size());
        if (sent == answer.size()) {
            service.stop();
            // The rest of the answer's slices (and of its reveal) follow on their own.
            sinceEnd.start();
            whole.start();
        }
    });
    watch.start();
    service.start();
    loop.exec();
    return turns;
}

/// The cost of ticks from `from` on, shown whole first, as five pieces arrive: one tick per piece for the chat,
/// eight reveal steps through each piece for the Ask answer.
/// The slices a tick leaves for later turns run untimed between ticks, as the event loop runs them.
std::vector<double> tickCosts(bool ask, const QString &answer, qsizetype from)
{
    ManualClock clock;
    std::unique_ptr<StreamedSurface> surface;
    if (ask)
        surface = std::make_unique<AskSurface>(&clock, answer.left(from));
    else
        surface = std::make_unique<ChatSurface>();
    QImage canvas(720, 700, QImage::Format_ARGB32_Premultiplied);
    const auto layOutWhole = [&] {
        QElapsedTimer waited;
        waited.start();
        while (!surface->isLaidOutWhole() && waited.elapsed() < 20'000) {
            // The reveal's own timer steps on the driven clock.
            clock.advance(std::chrono::milliseconds(16));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        if (!surface->isLaidOutWhole())
            std::printf("  (not laid out whole within 20 s between ticks)\n");
    };
    if (from > 0 && !ask)
        surface->show(answer.left(from), true);
    QCoreApplication::processEvents();
    layOutWhole();
    std::vector<double> costs;
    for (int tick = 1; tick <= 5; ++tick) {
        const QString received = answer.left(std::min(from + tick * pieceBytes, answer.size()));
        if (ask) {
            // A piece arrives, and the reveal steps through it a tick at a time: eight ticks are timed.
            surface->show(received, true);
            for (int step = 0; step < 8; ++step) {
                clock.advance(std::chrono::milliseconds(16));
                const double before = threadCpuMs();
                surface->tick(received, canvas);
                costs.push_back(threadCpuMs() - before);
                QCoreApplication::processEvents();
            }
        } else {
            const double before = threadCpuMs();
            surface->tick(received, canvas);
            costs.push_back(threadCpuMs() - before);
        }
        layOutWhole();
    }
    return costs;
}

/// QTextDocument::setMarkdown on the whole answer and its layout at the bubble's width: one turn.
double setMarkdownTurn(const QString &answer)
{
    std::vector<double> times;
    // One long block makes it quadratic (minutes for a megabyte): three rounds, or one when it is that slow.
    for (int round = 0; round < 3 && (times.empty() || times.back() < 10'000); ++round) {
        const double before = threadCpuMs();
        QTextDocument document;
        document.setMarkdown(answer);
        document.setTextWidth(TranscriptChatBubble::maxWidth);
        document.documentLayout()->documentSize();
        times.push_back(threadCpuMs() - before);
    }
    return medianOf(times);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString only;
    int rounds = 3;
    bool ticks = true;
    bool peer = true;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QStringLiteral("--rounds=")))
            rounds = std::max(1, argument.mid(9).toInt());
        else if (argument == QStringLiteral("--turns"))
            ticks = peer = false;
        else if (argument == QStringLiteral("--no-peer"))
            peer = false;
        else
            only = argument;
    }
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    const struct {
        const char *name;
        QString text;
        bool ask;
    } answers[] = {{"prose of many blocks", proseAnswer(), false},
                   {"one paragraph", paragraphAnswer(), false},
                   {"one code block", codeAnswer(), false},
                   {"one quote", quoteAnswer(), false},
                   {"one table", tableAnswer(), false},
                   {"one code line", QStringLiteral("```\n") + QString(answerBytes, u'x'), false},
                   {"one table cell", QStringLiteral("| a |\n|---|\n| ") + QString(answerBytes, u'x'), false},
                   {"Ask answer revealed with citations", citedAnswer(), true}};
    for (const auto &answer : answers) {
        if (!QString::fromLatin1(answer.name).contains(only))
            continue;
        std::printf("1 MB answer, %s (%lld characters)\n", answer.name, static_cast<long long>(answer.text.size()));
        std::vector<double> cpu, wall, laidOut;
        int late = 0;
        for (int round = 0; round < rounds; ++round) {
            std::unique_ptr<StreamedSurface> surface;
            if (answer.ask)
                surface = std::make_unique<AskSurface>();
            else
                surface = std::make_unique<ChatSurface>();
            const Turns turns = streamInEventLoop(*surface, answer.text);
            cpu.push_back(turns.longestCpu);
            wall.push_back(turns.longestWall);
            std::printf("  round %d: longest turn on the clock %.1f ms, of it %.1f ms of processor time; the thread "
                        "waited %ld times and was preempted %ld times in it\n",
                        round + 1, turns.longestWall, turns.longestWallCpu, turns.longestWallSwitches.waited,
                        turns.longestWallSwitches.preempted);
            if (turns.laidOutAfterEndMs < 0)
                ++late;
            else
                laidOut.push_back(turns.laidOutAfterEndMs);
        }
        const bench::Timing cpuTiming = bench::timingOf(cpu);
        const bench::Timing wallTiming = bench::timingOf(wall);
        std::printf("  longest turn, %d rounds: clock min %7.1f median %7.1f max %7.1f ms  goal <= %.0f: %s\n", rounds,
                    wallTiming.minimum, wallTiming.median, wallTiming.maximum, turnGoalMs,
                    wallTiming.median <= turnGoalMs ? "met" : "missed");
        std::printf("                         CPU   min %7.1f median %7.1f max %7.1f ms  goal <= %.0f: %s\n",
                    cpuTiming.minimum, cpuTiming.median, cpuTiming.maximum, turnGoalMs,
                    cpuTiming.median <= turnGoalMs ? "met" : "missed");
        if (!laidOut.empty()) {
            const bench::Timing after = bench::timingOf(laidOut);
            std::printf("  laid out whole after the answer's end: min %.0f median %.0f max %.0f ms\n", after.minimum,
                        after.median, after.maximum);
        }
        if (late > 0)
            std::printf("  not laid out whole 20 s after the answer's end in %d rounds\n", late);
        std::fflush(stdout);
        if (ticks) {
            const double early = medianOf(tickCosts(answer.ask, answer.text, 0));
            const double lateTick = medianOf(tickCosts(answer.ask, answer.text, answer.text.size() * 4 / 5));
            const double ratio = lateTick / early;
            std::printf("  tick median early %7.2f ms  late %7.2f ms  ratio late / early %.2f  goal <= %.1f: %s\n",
                        early, lateTick, ratio, tickRatioGoal, ratio <= tickRatioGoal ? "met" : "missed");
        }
        if (peer)
            std::printf("  QTextDocument::setMarkdown of the whole answer with its layout: %7.1f ms in one turn\n",
                        setMarkdownTurn(answer.text));
        std::fflush(stdout);
    }
    return 0;
}
