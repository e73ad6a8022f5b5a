#pragma once

#include "markdown/markdownblock.h"

#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace quendel {

class AskCitationTextView;
class MarkdownTableView;

/// Markdown text drawn block by block: paragraphs, headings, list items, quotes (a nested view),
/// code cards, tables and dividers, 14 px apart. With citation numbers every text run shows its
/// citation markers as pills. Links open through `openLink` (by default the desktop, for http,
/// https and mailto only).
class TranscriptMarkdownView : public QWidget {
    Q_OBJECT
public:
    TranscriptMarkdownView(const QString &text, std::optional<QList<int>> citationNumbers, bool allowsLinks,
                           qreal fontSize, qreal lineSpacing, QWidget *parent = nullptr);

    /// The width tables are sized for: 320 until laid out, then the view's width, never below 1.
    qreal availableWidth() const { return m_availableWidth; }
    void updateAvailableWidth(qreal width);
    void setOpenLink(std::function<void(const QString &)> openLink);

    /// The widget drawing each block, in block order.
    const QList<QWidget *> &blockWidgets() const { return m_blockWidgets; }
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeBlock(const MarkdownBlock &block);
    AskCitationTextView *makeTextRun(const QString &text, bool bold, Qt::Alignment alignment, qreal scale,
                                     QWidget *parent);
    QWidget *makeCode(const MarkdownBlock &block);
    QWidget *makeTable(const TranscriptMarkdownTable &table);

    QList<MarkdownBlock> m_blocks;
    std::optional<QList<int>> m_citationNumbers;
    bool m_allowsLinks;
    qreal m_fontSize;
    qreal m_lineSpacing;
    qreal m_availableWidth;
    std::function<void(const QString &)> m_openLink;
    QVBoxLayout *m_stack;
    QList<QWidget *> m_blockWidgets;
    QList<AskCitationTextView *> m_textRuns;
    QList<TranscriptMarkdownView *> m_nested;
    QList<MarkdownTableView *> m_tables;
};

} // namespace quendel
