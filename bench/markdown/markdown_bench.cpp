// Rendering a 20 KB Markdown answer (parse, lay out, paint) against QTextDocument::setMarkdown plus
// layout and paint of the same text; and one reveal step late in a 20 KB streamed answer against
// one early in it. Pairs run in turns; medians and ratios are printed.

#include "markdown/asktextpresenter.h"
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

    // Only the step is timed: the streamed text was set up before it.
    AskTextPresenter late, early;
    compare("reveal step late / early", [&] { late.step(); }, [&] { early.step(); }, 21, [&] {
        late.showAll(answer.left(answer.size() - 200), true);
        late.update(answer, true, false);
        early.showAll(answer.left(200), true);
        early.update(answer, true, false);
    });
    return 0;
}
