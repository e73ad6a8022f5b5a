// Inline Markdown on hostile and ordinary text at 10, 100 and 1,000 KB: the time per KB of our
// inline parser beside QTextDocument::setMarkdown on the same text. A linear parser keeps its time
// per KB flat as the text grows. Then a 1 MB answer streamed into the Markdown view in 4 KB steps:
// the longest step (parse, lay out, paint the bottom), which the event loop waits for.

#include "markdown/inlinemarkdown.h"
#include "markdown/transcriptmarkdownview.h"

#include <QApplication>
#include <QImage>
#include <QElapsedTimer>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quendel;

namespace {

QString repeatedTo(const QString &unit, qsizetype bytes)
{
    return unit.repeated(std::max<qsizetype>(1, bytes / unit.size()));
}

QString nestedTo(qsizetype bytes)
{
    const qsizetype depth = std::max<qsizetype>(1, bytes / 4);
    return QStringLiteral("*_").repeated(depth) + u'x' + QStringLiteral("_*").repeated(depth);
}

// The fastest of a few runs, in milliseconds; one run when it is slow already.
double fastest(const std::function<void()> &work)
{
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        best = round == 0 ? elapsed : std::min(best, elapsed);
        if (elapsed > 2000)
            break;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    struct Input {
        const char *name;
        std::function<QString(qsizetype)> make;
    };
    const std::vector<Input> inputs = {
        {"\"[\" repeated", [](qsizetype bytes) { return repeatedTo(QStringLiteral("["), bytes); }},
        {"\"*a \" repeated", [](qsizetype bytes) { return repeatedTo(QStringLiteral("*a "), bytes); }},
        {"nested emphasis", nestedTo},
        {"\"[a](\" repeated", [](qsizetype bytes) { return repeatedTo(QStringLiteral("[a]("), bytes); }},
        {"\"`\" runs of all lengths",
         [](qsizetype bytes) {
             QString text;
             for (int length = 1; text.size() < bytes; ++length)
                 text += QString(length, u'`') + u'a';
             return text;
         }},
        {"prose",
         [](qsizetype bytes) {
             return repeatedTo(QStringLiteral("The team agreed to **ship** the import first, then revisit *pricing* "
                                              "with `code` and [a link](https://example.com). "),
                               bytes);
         }},
    };
    std::printf("%-26s %8s %16s %22s\n", "input", "size", "ours ms/KB", "setMarkdown ms/KB");
    for (const Input &input : inputs) {
        // A side that took over 10 s at one size is not run at the next (ten times the text).
        bool peerTooSlow = false;
        for (const qsizetype kilobytes : {10, 100, 1000}) {
            const QString text = input.make(kilobytes * 1024);
            const double size = double(text.size()) / 1024;
            const double ours = fastest([&] { markdown::inlineAttributedText(text, true); });
            double peer = -1;
            if (!peerTooSlow) {
                peer = fastest([&] {
                    QTextDocument document;
                    document.setMarkdown(text);
                });
                peerTooSlow = peer > 10'000;
            }
            if (peer < 0)
                std::printf("%-26s %5lld KB %16.4f %22s\n", input.name, static_cast<long long>(kilobytes), ours / size,
                            "(not run: too slow)");
            else
                std::printf("%-26s %5lld KB %16.4f %22.4f\n", input.name, static_cast<long long>(kilobytes),
                            ours / size, peer / size);
            std::fflush(stdout);
        }
    }

    std::printf("\n%-26s %22s %16s\n", "1 MB answer streamed", "longest step ms", "total ms");
    const std::vector<std::pair<const char *, QString>> answers = {
        {"paragraphs", repeatedTo(QStringLiteral("The team agreed to **ship** the import first [1], then revisit "
                                                 "*pricing* [2] with `code`.\n\n"),
                                  1024 * 1024)},
        {"one paragraph", repeatedTo(QStringLiteral("The team agreed to **ship** the import first, then revisit "
                                                    "*pricing* with `code`. "),
                                     1024 * 1024)},
        {"\"[\" repeated", repeatedTo(QStringLiteral("["), 1024 * 1024)},
    };
    QImage canvas(720, 400, QImage::Format_ARGB32_Premultiplied);
    for (const auto &[name, answer] : answers) {
        TranscriptMarkdownView view(QString(), QList<int>{1, 2}, true, 15, 6);
        double longest = 0;
        QElapsedTimer total;
        total.start();
        for (qsizetype end = 4096; end < answer.size() + 4096; end += 4096) {
            QElapsedTimer step;
            step.start();
            view.setText(answer.left(end));
            view.resize(720, view.heightForWidth(720));
            view.render(&canvas, QPoint(), QRegion(0, std::max(0, view.height() - 400), 720, 400));
            longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
            if (total.elapsed() > 120'000) {
                std::printf("(stopped after %lld KB) ", static_cast<long long>(end / 1024));
                break;
            }
        }
        std::printf("%-26s %22.2f %16lld\n", name, longest, static_cast<long long>(total.elapsed()));
        std::fflush(stdout);
    }
    return 0;
}
