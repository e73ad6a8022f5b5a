#include "markdown/transcriptmarkdownview.h"

#include "markdown/citationmarkers.h"
#include "markdown/citationtextview.h"
#include "markdown/inlinemarkdown.h"
#include "markdown/markdownmetrics.h"
#include "markdown/markdowntableview.h"
#include "ui/design/palette.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceseparator.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

namespace quendel {
namespace {

// The rounded card behind quotes and code, with the quote's accent bar along its leading edge.
class MarkdownCard : public QWidget {
public:
    MarkdownCard(QColor fill, qreal radius, bool bar, QWidget *parent) : QWidget(parent), m_fill(fill), m_radius(radius), m_bar(bar) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        if (m_bar) {
            painter.setBrush(Theme::shared().color(palette::workspaceAccentColor, 0.6));
            painter.drawRoundedRect(QRectF(0, 0, 3, height()), 2, 2);
        }
    }

private:
    QColor m_fill;
    qreal m_radius;
    bool m_bar;
};

// A horizontal scroller as tall as its content, which never wraps.
QScrollArea *horizontalScroller(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    content->setAutoFillBackground(false); // the card or table shows through
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setBackgroundRole(QPalette::NoRole);
    area->viewport()->setAutoFillBackground(false);
    area->setFixedHeight(content->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
    return area;
}

Qt::Alignment qtAlignment(TranscriptMarkdownTable::ColumnAlignment alignment)
{
    switch (alignment) {
    case TranscriptMarkdownTable::ColumnAlignment::Center: return Qt::AlignHCenter;
    case TranscriptMarkdownTable::ColumnAlignment::Trailing: return Qt::AlignRight;
    case TranscriptMarkdownTable::ColumnAlignment::Leading: break;
    }
    return Qt::AlignLeft;
}

} // namespace

TranscriptMarkdownView::TranscriptMarkdownView(const QString &text, std::optional<QList<int>> citationNumbers,
                                               bool allowsLinks, qreal fontSize, qreal lineSpacing, QWidget *parent)
    : QWidget(parent),
      m_blocks(markdown::parseBlocks(text)),
      m_citationNumbers(std::move(citationNumbers)),
      m_allowsLinks(allowsLinks),
      m_fontSize(fontSize),
      m_lineSpacing(lineSpacing),
      m_availableWidth(markdownmetrics::defaultAvailableWidth),
      m_openLink([](const QString &link) {
          if (markdown::isAllowedLinkScheme(link))
              QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
      }),
      m_stack(new QVBoxLayout(this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(int(markdownmetrics::blockSpacing));
    for (const MarkdownBlock &block : std::as_const(m_blocks)) {
        QWidget *widget = makeBlock(block);
        m_blockWidgets.append(widget);
        m_stack->addWidget(widget);
    }
    // Space beyond the blocks' heights stays below them.
    m_stack->addStretch(1);
}

void TranscriptMarkdownView::setOpenLink(std::function<void(const QString &)> openLink)
{
    m_openLink = std::move(openLink);
    for (TranscriptMarkdownView *nested : std::as_const(m_nested))
        nested->setOpenLink(m_openLink);
}

AskCitationTextView *TranscriptMarkdownView::makeTextRun(const QString &text, bool bold, Qt::Alignment alignment,
                                                         qreal scale, QWidget *parent)
{
    auto *run = new AskCitationTextView(parent);
    run->setReduceMotion(Theme::shared().reduceMotion());
    run->setOpenLink([this](const QString &link) { m_openLink(link); });
    const QFont::Weight weight = bold ? QFont::DemiBold : QFont::Normal;
    if (m_citationNumbers)
        run->render(linkCitationMarkers(text, *m_citationNumbers), alignment, scale * m_fontSize, weight);
    else
        run->render(markdown::inlineAttributedText(text, m_allowsLinks), alignment, scale * m_fontSize, weight,
                    m_lineSpacing);
    m_textRuns.append(run);
    return run;
}

QWidget *TranscriptMarkdownView::makeBlock(const MarkdownBlock &block)
{
    switch (block.kind) {
    case MarkdownBlock::Kind::Text: return makeTextRun(block.text, false, Qt::AlignLeft, 1, this);
    case MarkdownBlock::Kind::Heading: {
        auto *box = new QWidget(this);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, int(markdownmetrics::headingTopSpace), 0, 0);
        AskCitationTextView *run = makeTextRun(block.text, true, Qt::AlignLeft, markdownmetrics::headingScale(block.level), box);
        run->setAccessibleDescription(tr("Heading"));
        layout->addWidget(run);
        return box;
    }
    case MarkdownBlock::Kind::ListItem: {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(int(block.depth * markdownmetrics::listIndentPerDepth), 0, 0, 0);
        layout->setSpacing(int(markdownmetrics::listMarkerSpacing));
        auto *marker = new QLabel(block.marker, row);
        marker->setFont(Theme::uiFont(m_fontSize));
        marker->setMinimumWidth(int(markdownmetrics::listMarkerMinimumWidth));
        marker->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QPalette secondary = marker->palette();
        secondary.setColor(QPalette::WindowText, Theme::shared().color(palette::workspaceSecondaryTextColor));
        marker->setPalette(secondary);
        layout->addWidget(marker, 0, Qt::AlignTop);
        layout->addWidget(makeTextRun(block.text, false, Qt::AlignLeft, 1, row), 1);
        return row;
    }
    case MarkdownBlock::Kind::Quote: {
        auto *card = new MarkdownCard(Theme::shared().color(palette::workspaceAccentColor, 0.055), 10, true, this);
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 12, 16, 12);
        auto *nested = new TranscriptMarkdownView(block.text, m_citationNumbers, m_allowsLinks, m_fontSize, m_lineSpacing, card);
        nested->setOpenLink(m_openLink);
        m_nested.append(nested);
        layout->addWidget(nested);
        return card;
    }
    case MarkdownBlock::Kind::Code: return makeCode(block);
    case MarkdownBlock::Kind::Table: return makeTable(block.table);
    case MarkdownBlock::Kind::Divider: {
        auto *box = new QWidget(this);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->addWidget(new WorkspaceSeparator(box));
        return box;
    }
    }
    return new QWidget(this);
}

QWidget *TranscriptMarkdownView::makeCode(const MarkdownBlock &block)
{
    auto *card = new MarkdownCard(Theme::shared().systemPrimary(0.05), 12, false, this);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    if (!block.language.isEmpty()) {
        auto *caption = new QLabel(block.language, card);
        caption->setObjectName(QStringLiteral("codeLanguage"));
        caption->setFont(Theme::uiFont(12));
        layout->addWidget(caption);
    }
    auto *code = new QLabel(card);
    code->setTextFormat(Qt::PlainText);
    code->setText(block.text);
    code->setWordWrap(false);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(std::max(1, qRound(m_fontSize * 16 / 17)));
    code->setFont(mono);
    code->adjustSize();
    layout->addWidget(horizontalScroller(code, card));
    return card;
}

QWidget *TranscriptMarkdownView::makeTable(const TranscriptMarkdownTable &table)
{
    auto *tableView = new MarkdownTableView(
        table, m_fontSize,
        [this](const QString &text, bool header, TranscriptMarkdownTable::ColumnAlignment alignment, QWidget *parent) {
            return makeTextRun(text, header, qtAlignment(alignment), 1, parent);
        });
    tableView->layoutFor(m_availableWidth);
    m_tables.append(tableView);
    return horizontalScroller(tableView, this);
}

void TranscriptMarkdownView::updateAvailableWidth(qreal width)
{
    const qreal stored = markdownmetrics::availableWidthFor(width);
    if (stored == m_availableWidth)
        return;
    m_availableWidth = stored;
    for (MarkdownTableView *table : std::as_const(m_tables)) {
        table->layoutFor(m_availableWidth);
        auto *area = qobject_cast<QScrollArea *>(table->parentWidget()->parentWidget());
        if (area)
            area->setFixedHeight(table->height() + area->horizontalScrollBar()->sizeHint().height());
    }
}

int TranscriptMarkdownView::heightForWidth(int width) const { return m_stack->totalHeightForWidth(width); }

void TranscriptMarkdownView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateAvailableWidth(width());
}

} // namespace quendel
