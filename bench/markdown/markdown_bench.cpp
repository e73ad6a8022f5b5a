// Rendering a 20 KB Markdown answer (parse, lay out, paint) against QTextDocument::setMarkdown plus
// layout and paint of the same text; and one reveal tick late in a 20 KB streamed answer against
// one early in it (the step, the new text laid out, the view's bottom painted). Pairs run in
// turns; medians and ratios are printed.

#include "core/clock.h"
#include "markdown/askstreamingtext.h"
#include "markdown/transcriptmarkdownview.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace quendel;

namespace {

QString answerOf(int bytes)
{
    const QString section = QStringLiteral(
        "## Section\n\nThe team agreed to **ship** the import first [1], then revisit *pricing* [2].\n\n"
        "- point one with `code`\n- point two [3]\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n> quoted [4]\n\n"
        "```\nship()\n```\n\n");
    QString text;
    while (text.size() < bytes)
        text += section;
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `prepare` runs before each timed pair, untimed.
void compare(const char *name, const std::function<void()> &ours, const std::function<void()> &peer, int rounds,
             const std::function<void()> &prepare = [] {})
{
    std::vector<double> oursTimes, peerTimes;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        ours();
        oursTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        peer();
        peerTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double a = median(oursTimes), b = median(peerTimes);
    std::printf("%-28s ours %8.2f ms  peer %8.2f ms  ratio %.2f\n", name, a, b, a / b);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString answer = answerOf(20 * 1024);
    QImage canvas(720, 800, QImage::Format_ARGB32_Premultiplied);

    compare("render 20 KB answer",
            [&] {
                TranscriptMarkdownView view(answer, QList<int>{1, 2, 3, 4}, true, 15, 6);
                view.resize(720, view.heightForWidth(720));
                view.render(&canvas);
            },
            [&] {
                QTextDocument document;
                document.setMarkdown(answer);
                document.setTextWidth(720);
                QPainter painter(&canvas);
                document.documentLayout()->draw(&painter, {});
            },
            9);

    // Only the tick is timed: the streamed text arrived before it. Each tick reveals 16 ms worth.
    ManualClock clock;
    const qsizetype lateStart = answer.size() - 2000;
    const auto streamed = [&](qsizetype length) {
        auto *view = new AskStreamingText(QList<int>{1, 2, 3, 4});
        view->setAnswer(answer.left(length), true, false); // shown whole when the view appears
        view->presenter().setClock(&clock);
        view->resize(720, 600);
        view->show();
        return view;
    };
    std::unique_ptr<AskStreamingText> late(streamed(lateStart)), early(streamed(200));
    const auto tick = [&](AskStreamingText &view) {
        view.presenter().step();
        QWidget *content = view.content();
        const int height = content->heightForWidth(720);
        content->render(&canvas, QPoint(), QRegion(0, std::max(0, height - 400), 720, 400));
    };
    qsizetype grown = 0;
    compare("reveal tick late / early", [&] { tick(*late); }, [&] { tick(*early); }, 21, [&] {
        // Both answers grow by the same text on each round, one near its end and one near its start.
        grown += 40;
        late->setAnswer(answer.left(lateStart + grown), true, false);
        early->setAnswer(answer.left(200 + grown), true, false);
        clock.advance(std::chrono::milliseconds(16));
    });
    return 0;
}
