// The reader over a generated transcript of 50,000 distinct utterances (real-looking sentences, so no
// layout is served twice) against a QPlainTextEdit holding the same text as paragraphs, in the reader's
// row font (a smaller, hinted default font would draw fewer pixels per glyph than the reader does):
// - first paint and memory growth after loading, each side in a new process per round, so neither
//   reuses what the other freed or cached;
// - one frame of scrolling one viewport, and one of jumping to the end (or back to the top), both
//   views open side by side;
// - one find keystroke over all utterances against a plain case-insensitive QString::indexOf loop,
//   the matches of both compared.
// Sides run in turns; min, median and max of each side, their ratios and the goals are printed:
// first paint within 2 times the plain editor, a scrolling frame and a jump within 1.5 times (clock
// and CPU), memory within 2 times its growth, find within 3 times the plain loop. Run with QT_QPA_PLATFORM=offscreen.

#include "../inturns.h"
#include "transcripts/reader/rowtextlayout.h"
#include "transcripts/reader/transcriptpassagesearch.h"
#include "transcripts/reader/transcriptrowdocumentview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace quendel;

namespace {

constexpr int utteranceCount = 50'000;
const QSize viewSize(900, 800);
const QString keystroke = QStringLiteral("budget r");

// Sentences as people say them in meetings, put together from parts: with the speaker turns' one to
// three sentences, every utterance's text is different.
QString sentence(std::mt19937 &random)
{
    static const char *openers[] = {"So", "Okay, so", "I think", "Honestly,", "Just to be clear,", "Right, and",
                                    "From our side,", "If I remember correctly,", "Well,", "To be fair,",
                                    "As far as I know,", "Quickly,"};
    static const char *subjects[] = {"the team", "marketing", "the new hire", "our biggest customer", "the vendor",
                                     "finance", "the design group", "support", "the board", "legal", "Priya",
                                     "the platform squad", "sales in the north region", "the contractor"};
    static const char *verbs[] = {"wants to move", "has not finished", "is still waiting on", "already signed off on",
                                  "asked about", "will present", "is worried about", "pushed back on",
                                  "needs more time for", "is happy with", "reopened", "wants a second look at"};
    static const char *objects[] = {"the budget review", "the migration plan", "the onboarding flow",
                                    "the quarterly forecast", "the pricing page", "the hiring plan",
                                    "the security audit", "the launch checklist", "the support backlog",
                                    "the data export", "the contract renewal", "the roadmap draft",
                                    "the offsite agenda", "the billing issue", "the research findings"};
    static const char *endings[] = {"before Friday", "by the end of the month", "next sprint", "after the holidays",
                                    "this week", "in the next release", "once legal replies", "for the board meeting",
                                    "as soon as possible", "before we commit to anything"};
    const auto pick = [&random](const auto &list) {
        return QString::fromLatin1(list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)]);
    };
    return pick(openers) + QLatin1Char(' ') + pick(subjects) + QLatin1Char(' ') + pick(verbs) + QLatin1Char(' ')
        + pick(objects) + QLatin1Char(' ') + pick(endings) + QLatin1Char('.');
}

const QList<TranscriptUtterance> &transcript()
{
    static const QList<TranscriptUtterance> list = [] {
        std::mt19937 random(47);
        QSet<QString> seen;
        QList<TranscriptUtterance> made;
        made.reserve(utteranceCount);
        while (made.size() < utteranceCount) {
            QString text = sentence(random);
            for (int more = std::uniform_int_distribution<int>(0, 2)(random); more > 0; --more)
                text += QLatin1Char(' ') + sentence(random);
            if (seen.contains(text))
                continue;
            seen.insert(text);
            const qint64 start = qint64(made.size()) * 5000;
            made.append({QStringLiteral("Speaker %1").arg(made.size() % 7), text, start, start + 4500});
        }
        return made;
    }();
    return list;
}

const QString &plainText()
{
    static const QString text = [] {
        QStringList paragraphs;
        for (const TranscriptUtterance &u : transcript())
            paragraphs.append(u.speaker + QStringLiteral("  00:00\n") + u.text);
        return paragraphs.join(QStringLiteral("\n\n"));
    }();
    return text;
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
    /// How many utterances the widget holds.
    std::function<qint64(QWidget *)> utterances;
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
            [](QWidget *w) { return static_cast<TranscriptRowDocumentView *>(w)->viewport(); },
            [](QWidget *w) { return qint64(static_cast<TranscriptRowDocumentView *>(w)->sourceIndices().size()); }};
}

Subject plainEditor()
{
    return {[] {
                auto *edit = new QPlainTextEdit;
                edit->setReadOnly(true);
                edit->setFont(rowTextFont());
                edit->resize(viewSize);
                edit->setPlainText(plainText());
                return static_cast<QWidget *>(edit);
            },
            [](QWidget *w) { return static_cast<QPlainTextEdit *>(w)->verticalScrollBar(); },
            [](QWidget *w) { return static_cast<QPlainTextEdit *>(w)->viewport(); },
            // A speaker line, a text line and a blank line between utterances.
            [](QWidget *w) { return qint64(static_cast<QPlainTextEdit *>(w)->blockCount() + 1) / 3; }};
}

/// In a new process: loads and paints the named side once; prints the milliseconds, the memory it
/// added and how many utterances it holds.
int firstPaintInThisProcess(const char *side)
{
    const bool isReader = std::strcmp(side, "reader") == 0;
    const Subject subject = isReader ? reader() : plainEditor();
    // The input each side is handed, made before the clock and the memory count start.
    transcript();
    if (!isReader)
        plainText();
    const long before = residentKb();
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> widget(subject.make());
    widget->show();
    const QPixmap frame = widget->grab();
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
    const long grown = residentKb() - before;
    std::printf("%.3f %ld %lld\n", milliseconds, grown, static_cast<long long>(subject.utterances(widget.get())));
    return frame.isNull() ? 1 : 0;
}

struct FreshRun {
    double milliseconds = 0;
    double kilobytes = 0;
    qint64 utterances = 0;
};

FreshRun runFresh(const char *side)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first"), QString::fromLatin1(side)});
    process.waitForFinished(-1);
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    return {fields.value(0).toDouble(), fields.value(1).toDouble(), fields.value(2).toLongLong()};
}

/// First paint and memory growth, each side in a new process per round, in turns.
int firstPaintsInFreshProcesses(int rounds)
{
    std::vector<double> paint[2];
    std::vector<double> memory[2];
    qint64 utterances[2] = {0, 0};
    const char *sides[2] = {"reader", "plain"};
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int index = (turn + round) % 2;
            const FreshRun run = runFresh(sides[index]);
            paint[index].push_back(run.milliseconds);
            memory[index].push_back(run.kilobytes);
            utterances[index] = run.utterances;
        }
    }
    std::printf("First paint and memory after loading, a new process per side and round (%d rounds in turns)\n",
                rounds);
    const char *names[2] = {"reader", "QPlainTextEdit"};
    for (int index = 0; index < 2; ++index) {
        const bench::Timing time = bench::timingOf(paint[index]);
        const bench::Timing grown = bench::timingOf(memory[index]);
        std::printf("  %-44s paint min %9.3f ms  median %9.3f ms  max %9.3f ms  memory median +%.0f KiB  "
                    "utterances %lld\n",
                    names[index], time.minimum, time.median, time.maximum, grown.median,
                    static_cast<long long>(utterances[index]));
    }
    const double paintRatio = bench::timingOf(paint[0]).median / bench::timingOf(paint[1]).median;
    const double memoryRatio = bench::timingOf(memory[0]).median / std::max(1.0, bench::timingOf(memory[1]).median);
    std::printf("  first paint ratio reader / QPlainTextEdit: min %.3f  median %.3f  goal <= 2.00: %s\n",
                bench::timingOf(paint[0]).minimum / bench::timingOf(paint[1]).minimum, paintRatio,
                paintRatio <= 2 ? "met" : "missed");
    std::printf("  memory ratio reader / QPlainTextEdit: median %.3f  goal <= 2.00: %s\n", memoryRatio,
                memoryRatio <= 2 ? "met" : "missed");
    if (utterances[0] != utterances[1]) {
        std::printf("  CHECKSUM MISMATCH: the sides hold different numbers of utterances\n");
        return 1;
    }
    return 0;
}

/// Jumps to the end (back to the top when there) and paints; returns how many utterances the
/// widget holds.
qint64 jumpToEnd(const Subject &subject, QWidget *widget)
{
    QScrollBar *bar = subject.scrollBar(widget);
    bar->triggerAction(bar->value() >= bar->maximum() ? QAbstractSlider::SliderToMinimum
                                                      : QAbstractSlider::SliderToMaximum);
    subject.viewport(widget)->repaint();
    QCoreApplication::processEvents();
    return subject.utterances(widget);
}

/// Scrolls one viewport down (back to the top at the end) and paints; returns how many utterances
/// the widget holds.
qint64 scrollOneViewport(const Subject &subject, QWidget *widget)
{
    QScrollBar *bar = subject.scrollBar(widget);
    QWidget *viewport = subject.viewport(widget);
    bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + viewport->height());
    viewport->repaint();
    QCoreApplication::processEvents();
    return subject.utterances(widget);
}

// Every match as a number: its utterance and where it starts.
qint64 plainFind()
{
    qint64 sum = 0;
    const QList<TranscriptUtterance> &list = transcript();
    for (qsizetype index = 0; index < list.size(); ++index) {
        for (qsizetype from = 0;;) {
            const qsizetype at = list[index].text.indexOf(keystroke, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            sum += index * 1000 + at;
            from = at + keystroke.size();
        }
    }
    return sum;
}

qint64 readerFind()
{
    qint64 sum = 0;
    for (const TranscriptPassage &passage : findTranscriptPassages(transcript(), keystroke, std::nullopt))
        sum += passage.index * 1000 + (passage.range ? passage.range->location : 0);
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0)
        return firstPaintInThisProcess(argv[2]);

    int result = firstPaintsInFreshProcesses(7);

    const Subject ours = reader();
    const Subject peer = plainEditor();
    std::unique_ptr<QWidget> readerWidget(ours.make());
    std::unique_ptr<QWidget> plainWidget(peer.make());
    for (QWidget *widget : {readerWidget.get(), plainWidget.get()}) {
        widget->show();
        widget->grab();
    }
    result |= bench::compareInTurns(
        "Scrolling 50,000 utterances, one viewport per frame",
        {{"reader", [&] { return scrollOneViewport(ours, readerWidget.get()); }},
         {"QPlainTextEdit", [&] { return scrollOneViewport(peer, plainWidget.get()); }, 1.5, 1.5}},
        201, bench::Cpu::compared);
    result |= bench::compareInTurns(
        "Jumping to the end of 50,000 utterances and back, one jump per frame",
        {{"reader", [&] { return jumpToEnd(ours, readerWidget.get()); }},
         {"QPlainTextEdit", [&] { return jumpToEnd(peer, plainWidget.get()); }, 1.5, 1.5}},
        21, bench::Cpu::compared);
    result |= bench::compareInTurns("One find keystroke over 50,000 utterances, the matches compared",
                                    {{"reader's passage search", readerFind},
                                     {"QString::indexOf loop, case-insensitive", plainFind, 3.0}},
                                    21);
    return result;
}
