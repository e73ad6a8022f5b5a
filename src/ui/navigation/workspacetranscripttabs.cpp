/*
 * Shows a scrolling strip of tabs that mirrors a state handed in by the owner. Each setState
 * builds the whole row anew, and clicks only emit signals: the selection does not move until the
 * owner answers with a new state. When the selected tab has changed, the strip scrolls just far
 * enough to show it. The hovered tab's id is kept outside the items, so it outlives a rebuild.
 */
#include "ui/navigation/workspacetranscripttabs.h"

#include "core/localizedtext.h"
#include "ui/design/theme.h"
#include "ui/navigation/layoutclearing.h"
#include "ui/navigation/transcripttabitem.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace quendel {
namespace {

const QString transcriptID = QStringLiteral("transcript");
const QString summaryID = QStringLiteral("summary");

} // namespace

WorkspaceTranscriptTabs::WorkspaceTranscriptTabs(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transcriptTabs"));
    setFixedHeight(height);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tabs are the Tab stops; the strip scrolls the focused one into view by itself.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    m_row = new QHBoxLayout(content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(24);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    m_scrolling = new QVariantAnimation(this);
    m_scrolling->setDuration(150);
    m_scrolling->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrolling, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->horizontalScrollBar()->setValue(value.toInt()); });
    rebuild();
}

QString WorkspaceTranscriptTabs::selectedTabID() const
{
    // A selected generated tab wins over the summary flag, and the first one wins if several are
    // marked. Transcript is the fallback, even when its own flag is not set.
    for (const GeneratedTab &tab : m_state.generatedTabs) {
        if (tab.isSelected)
            return tab.id;
    }
    return m_state.isSummarySelected ? summaryID : transcriptID;
}

void WorkspaceTranscriptTabs::setState(State state)
{
    // Read before the state is replaced. Comparing the ids means that an update which only changes
    // a title or enables a tab leaves the user's scroll position alone.
    const QString before = selectedTabID();
    m_state = std::move(state);
    rebuild();
    const QString after = selectedTabID();
    if (after != before)
        scrollSelectedTabIntoView(after);
}

TranscriptTabItem *WorkspaceTranscriptTabs::item(const QString &id) const
{
    for (TranscriptTabItem *item : m_items) {
        if (item->id() == id)
            return item;
    }
    return nullptr;
}

void WorkspaceTranscriptTabs::rebuild()
{
    // A click on a tab can lead the owner to call setState and so arrive here while that tab is
    // still emitting, so the old items must not be deleted on the spot.
    clearLayoutLater(m_row);
    // Drops the pointers to the old items, so that item() and setHoveredTab work on the new row
    // only.
    m_items.clear();
    auto add = [this](TranscriptTabItem *item, auto onClick) {
        connect(item->tabButton(), &QAbstractButton::clicked, this, onClick);
        connect(item, &TranscriptTabItem::hoverChanged, this,
                [this](const QString &id, bool hovered) { setHoveredTab(hovered ? id : QString()); });
        // A new item doesn't know that the pointer was over its predecessor, so the highlight is
        // restored from the stored id.
        item->setHovered(item->id() == m_hoveredTab);
        m_items.append(item);
        m_row->addWidget(item);
        // Shown now, not on the next turn, so the row measures it at once.
        item->show();
    };
    add(new TranscriptTabItem(transcriptID,
                              localizedText(QStringLiteral("workspace.transcript.title"), QStringLiteral("Transcript")),
                              QStringLiteral("text.alignleft"), m_state.isTranscriptSelected, true, false),
        [this] { Q_EMIT selectTranscript(); });
    add(new TranscriptTabItem(summaryID, localizedText(QStringLiteral("transcript.summary.title"), QStringLiteral("Summary")),
                              QStringLiteral("sparkles"), m_state.isSummarySelected, m_state.canSummarize, false),
        [this] { Q_EMIT selectSummary(); });
    for (const GeneratedTab &tab : m_state.generatedTabs) {
        auto *item = new TranscriptTabItem(tab.id, tab.title, tab.symbol, tab.isSelected, tab.isEnabled, true);
        // The id is captured by copy, because the slot may bring in a new state that destroys the
        // tab it came from.
        add(item, [this, id = tab.id] { Q_EMIT selectGeneratedTab(id); });
        connect(item->closeButton(), &QAbstractButton::clicked, this, [this, id = tab.id] { Q_EMIT closeGeneratedTab(id); });
    }
    m_row->addStretch(1);
    fitContent();
}

void WorkspaceTranscriptTabs::fitContent()
{
    // Sized here rather than by the scroll area, so every tab's place and the scroll range are
    // known at once, before a newly selected tab is scrolled to.
    m_scroll->widget()->resize(std::max(m_scroll->viewport()->width(), m_row->sizeHint().width()), height);
    // Lays the tabs out now, as scrollSelectedTabIntoView reads their x and width right after a
    // rebuild.
    m_row->activate();
}

void WorkspaceTranscriptTabs::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitContent();
}

void WorkspaceTranscriptTabs::scrollSelectedTabIntoView(const QString &id)
{
    TranscriptTabItem *target = item(id);
    if (!target)
        return;
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    const int visibleWidth = m_scroll->viewport()->width();
    const int left = target->x() - bar->value();
    const int right = left + target->width();
    if (left >= 0 && right <= visibleWidth)
        return;
    // Moves by the smallest distance. With the bar at 100 and 300 visible, a tab at 350 that is 80
    // wide has its right edge at 330, so the bar goes to 130; a tab at 40 has its left edge at
    // -60, so the bar goes to 40.
    const int destination = left < 0 ? bar->value() + left : bar->value() + (right - visibleWidth);
    // A running animation would keep writing its own values to the bar, so it is stopped even when
    // the jump below is immediate.
    m_scrolling->stop();
    if (Theme::shared().reduceMotion()) {
        bar->setValue(destination);
        return;
    }
    m_scrolling->setStartValue(bar->value());
    m_scrolling->setEndValue(destination);
    m_scrolling->start();
}

void WorkspaceTranscriptTabs::setHoveredTab(const QString &id)
{
    // Stored as well as passed on, since rebuild reads it for the next set of items.
    m_hoveredTab = id;
    for (TranscriptTabItem *item : std::as_const(m_items))
        item->setHovered(item->id() == id);
}

} // namespace quendel
