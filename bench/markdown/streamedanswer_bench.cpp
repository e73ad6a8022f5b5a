// A 1 MB answer streamed into a chat bubble at the service's pace, seven ways: prose of many blocks, one
// paragraph, one code block, one quote, one table, and two crafted ones, one code line and one table cell.
// The bubble sits in a scroll area that follows its end, as in
// the chat. For each it prints the longest turn of the event loop (main thread's processor time and the clock)
// against the goal of 50 ms, how long after the answer's end it was laid out whole, and the median cost of a
// streaming tick early and late in the answer (the main thread's part: the new text set, the height asked at the
// bubble's width, the bottom painted; a long text is parsed on a worker thread) with its ratio against a goal of
// 1.5. Beside them stands QTextDocument::setMarkdown on the whole answer with its layout, which cannot be
// sliced: one turn, whatever its length. A second argument skips the ticks and the peer.

#include "core/clock.h"
#include "transcripts/chat/transcriptchatbubble.h"
#include "transcripts/chat/transcriptchatscrollbehavior.h"
#include "markdown/transcriptmarkdownview.h"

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

/// A chat bubble for the answer in a scroll area that follows its end while it streams.
struct ChatWindow {
    ChatWindow()
    {
        area.setWidgetResizable(true);
        auto *list = new QWidget;
        auto *layout = new QVBoxLayout(list);
        layout->setAlignment(Qt::AlignTop);
        bubble = new TranscriptChatBubble(TranscriptChatMessage::make(TranscriptChatMessage::Role::Assistant, {}, true,
                                                                      QDateTime::currentDateTimeUtc()),
                                          {}, list);
        layout->addWidget(bubble);
        area.setWidget(list);
        area.resize(720, 700);
        follow = new TranscriptChatScrollBehavior(&area);
        follow->setStreaming(true);
        area.show();
    }

    void show(const QString &text, bool streaming)
    {
        bubble->setMessage(TranscriptChatMessage{bubble->message().id, TranscriptChatMessage::Role::Assistant, text,
                                                 streaming, bubble->message().createdAt});
    }

    TranscriptMarkdownView &markdown() { return *static_cast<TranscriptMarkdownView *>(bubble->body()); }

    QScrollArea area;
    TranscriptChatBubble *bubble = nullptr;
    TranscriptChatScrollBehavior *follow = nullptr;
};

struct Turns {
    double longestCpu = 0;
    double longestWall = 0;
    double laidOutAfterEndMs = -1; // -1: not within 20 s
};

/// Streams `answer` into a chat window on the running event loop and watches every turn.
Turns streamInEventLoop(const QString &answer)
{
    ChatWindow window;
    QCoreApplication::processEvents();
    Turns turns;
    QElapsedTimer sinceTurn;
    double lastCpu = threadCpuMs();
    sinceTurn.start();
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        turns.longestWall = std::max(turns.longestWall, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
        const double cpu = threadCpuMs();
        turns.longestCpu = std::max(turns.longestCpu, cpu - lastCpu);
        lastCpu = cpu;
    });
    qsizetype sent = 0;
    QEventLoop loop;
    QElapsedTimer sinceEnd;
    QTimer whole;
    whole.setInterval(5);
    QObject::connect(&whole, &QTimer::timeout, [&] {
        if (window.markdown().isLaidOutWhole())
            turns.laidOutAfterEndMs = double(sinceEnd.elapsed());
        if (window.markdown().isLaidOutWhole() || sinceEnd.elapsed() > 20'000)
            loop.quit();
    });
    QTimer service;
    service.setTimerType(Qt::PreciseTimer);
    service.setInterval(pieceMs);
    QObject::connect(&service, &QTimer::timeout, [&] {
        sent = std::min(answer.size(), sent + pieceBytes);
        window.show(answer.left(sent), sent < answer.size());
        if (sent == answer.size()) {
            service.stop();
            // The rest of the answer's slices follow on their own.
            sinceEnd.start();
            whole.start();
        }
    });
    watch.start();
    service.start();
    loop.exec();
    return turns;
}

/// The cost of one tick: the new text set, the height asked at the bubble's width and the visible
/// bottom painted, all in one go (the slices a tick leaves for later turns are not counted). Five
/// ticks from the start of the answer, and five from 80 % of it, shown whole first.
std::vector<double> tickCosts(const QString &answer, qsizetype from)
{
    ChatWindow window;
    QImage canvas(720, 700, QImage::Format_ARGB32_Premultiplied);
    const auto layOutWhole = [&] {
        // The slices left for later run untimed, as the event loop runs them between ticks.
        QElapsedTimer waited;
        waited.start();
        while (!window.markdown().isLaidOutWhole() && waited.elapsed() < 20'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!window.markdown().isLaidOutWhole())
            std::printf("  (not laid out whole within 20 s between ticks)\n");
    };
    if (from > 0) {
        window.show(answer.left(from), true);
        QCoreApplication::processEvents();
        layOutWhole();
    }
    std::vector<double> costs;
    for (int tick = 1; tick <= 5; ++tick) {
        const qsizetype length = std::min(from + tick * pieceBytes, answer.size());
        const double before = threadCpuMs();
        window.show(answer.left(length), true);
        // At the width the chat gives the bubble: a question at another width would lay the answer out again.
        const int height = window.bubble->heightForWidth(window.bubble->width());
        window.bubble->render(&canvas, QPoint(), QRegion(0, std::max(0, height - 700), 720, 700));
        costs.push_back(threadCpuMs() - before);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const struct {
        const char *name;
        QString text;
    } answers[] = {{"prose of many blocks", proseAnswer()}, {"one paragraph", paragraphAnswer()}, {"one code block", codeAnswer()},
                       {"one quote", quoteAnswer()}, {"one table", tableAnswer()},
                       {"one code line", QStringLiteral("```\n") + QString(answerBytes, u'x')},
                       {"one table cell", QStringLiteral("| a |\n|---|\n| ") + QString(answerBytes, u'x')}};
    // An argument picks the answers whose name holds it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const auto &answer : answers) {
        if (!QString::fromLatin1(answer.name).contains(only))
            continue;
        std::printf("1 MB answer, %s (%lld characters)\n", answer.name, static_cast<long long>(answer.text.size()));
        const Turns turns = streamInEventLoop(answer.text);
        std::printf("  longest turn streamed at the service's pace: %7.1f ms of processor time, %7.1f ms on the clock"
                    "  goal <= %.0f: %s\n",
                    turns.longestCpu, turns.longestWall, turnGoalMs, turns.longestCpu <= turnGoalMs ? "met" : "missed");
        if (turns.laidOutAfterEndMs < 0)
            std::printf("  not laid out whole 20 s after the answer's end\n");
        else
            std::printf("  laid out whole %.0f ms after the answer's end\n", turns.laidOutAfterEndMs);
        std::fflush(stdout);
        if (argc > 2)
            continue;
        const double early = medianOf(tickCosts(answer.text, 0));
        const double late = medianOf(tickCosts(answer.text, answer.text.size() * 4 / 5));
        const double ratio = late / early;
        std::printf("  tick median early %7.2f ms  late %7.2f ms  ratio late / early %.2f  goal <= %.1f: %s\n", early,
                    late, ratio, tickRatioGoal, ratio <= tickRatioGoal ? "met" : "missed");
        std::printf("  QTextDocument::setMarkdown of the whole answer with its layout: %7.1f ms in one turn\n",
                    setMarkdownTurn(answer.text));
        std::fflush(stdout);
    }
    return 0;
}
