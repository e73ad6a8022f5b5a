#pragma once

#include "markdown/markdownblock.h"

#include <QWidget>
#include <functional>

namespace quendel {

class AskCitationTextView;

/// A pipe table at its natural width: columns from `markdownmetrics::tableColumnWidths`, a bold
/// tinted header, every other body row tinted from the first, hairlines, a rounded border. The
/// Markdown view puts it in a horizontal scroll area.
class MarkdownTableView : public QWidget {
    Q_OBJECT
public:
    using CellFactory = std::function<AskCitationTextView *(const QString &text, bool header,
                                                            TranscriptMarkdownTable::ColumnAlignment alignment,
                                                            QWidget *parent)>;

    MarkdownTableView(const TranscriptMarkdownTable &table, qreal fontSize, const CellFactory &makeCell,
                      QWidget *parent = nullptr);

    /// Places the cells for the view's available width; the table's own size follows.
    void layoutFor(qreal availableWidth);
    QList<qreal> columnWidths() const { return m_widths; }
    /// Top of each row (header first) and the table's bottom, after `layoutFor`.
    QList<qreal> rowEdges() const { return m_rowEdges; }
    const QList<QList<AskCitationTextView *>> &cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TranscriptMarkdownTable m_table;
    qreal m_fontSize;
    QList<QList<AskCitationTextView *>> m_cells; // header row first
    QList<qreal> m_widths;
    QList<qreal> m_rowEdges;
};

} // namespace quendel
