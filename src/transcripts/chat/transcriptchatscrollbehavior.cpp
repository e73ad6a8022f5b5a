/*
 * Tracks whether a scroll area follows its end and whether the user is scrolling, and moves the
 * vertical scroll bar to match. User input enters through beginUserScroll, which ends following
 * and stops a running glide; comeToRest later decides from the distance to the end whether to
 * follow again. Resizes and range changes reach layoutChanged, which scrolls to the end only while
 * following without a user scroll. Both flags change only in setState, so stateChanged is emitted
 * just for real changes.
 */
#include "transcripts/chat/transcriptchatscrollbehavior.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

namespace quendel {

namespace {

bool isScrollKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

} // namespace

TranscriptChatScrollBehavior::TranscriptChatScrollBehavior(QScrollArea *scrollArea)
    : QObject(scrollArea)
    , m_scrollArea(scrollArea)
{
    m_restTimer.setSingleShot(true);
    m_restTimer.setInterval(restDelay);
    connect(&m_restTimer, &QTimer::timeout, this, &TranscriptChatScrollBehavior::comeToRest);

    scrollArea->installEventFilter(this);
    scrollArea->viewport()->installEventFilter(this);
    QScrollBar *scrollBar = bar();
    scrollBar->installEventFilter(this);
    connect(scrollBar, &QScrollBar::sliderPressed, this, [this] {
        // A held slider may pause longer than the rest delay, so the release ends this scroll, not
        // the timer.
        m_restTimer.stop();
        beginUserScroll();
    });
    connect(scrollBar, &QScrollBar::sliderReleased, this, &TranscriptChatScrollBehavior::comeToRest);
    // Clicks on the track or arrows and keys on the bar: user scrolls that end like a wheel turn.
    connect(scrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
        // Dragging the slider triggers actions too; they must not start the timer while it is held
        // down.
        if (action == QAbstractSlider::SliderNoAction || bar()->isSliderDown())
            return;
        beginUserScroll();
        m_restTimer.start();
    });
    connect(scrollBar, &QScrollBar::rangeChanged, this, &TranscriptChatScrollBehavior::layoutChanged);

    m_navigation = new QPropertyAnimation(scrollBar, "value", this);
    // Any other scroll (a navigation to a passage, say) takes over from a glide to the top.
    connect(scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // The glide's own steps also emit valueChanged; they match its current value and are let
        // through.
        if (m_navigation->state() == QAbstractAnimation::Running && value != m_navigation->currentValue().toInt())
            m_navigation->stop();
    });
    m_navigation->setEasingCurve(QEasingCurve::InOutQuad);
    // The starting sizes are the baseline against which layoutChanged detects growth.
    if (QWidget *content = scrollArea->widget())
        m_contentSize = content->size();
    m_viewportSize = scrollArea->viewport()->size();
}

QScrollBar *TranscriptChatScrollBehavior::bar() const
{
    return m_scrollArea->verticalScrollBar();
}

void TranscriptChatScrollBehavior::setStreaming(bool streaming)
{
    if (m_isStreaming == streaming)
        return;
    m_isStreaming = streaming;
    if (!streaming)
        return;
    // During a user scroll following is only noted: layoutChanged holds back, and comeToRest
    // decides anew from the distance.
    setState(true, m_isUserScrolling);
    if (!m_isUserScrolling)
        scrollToBottom();
}

void TranscriptChatScrollBehavior::setTopScrollRequest(int request)
{
    if (m_topScrollRequest == request)
        return;
    m_topScrollRequest = request;
    // Following ends before the jump; otherwise content growing during the glide would pull the
    // list back to its end.
    setState(false, m_isUserScrolling);
    int target = 0;
    // The target's y inside the content is the bar value that brings it to the viewport's top,
    // wherever the list is scrolled now.
    if (m_topTarget && m_scrollArea->widget())
        target = m_topTarget->mapTo(m_scrollArea->widget(), QPoint(0, 0)).y();
    m_navigation->stop();
    if (m_navigationDuration.count() <= 0) {
        bar()->setValue(target);
        return;
    }
    m_navigation->setDuration(int(m_navigationDuration.count()));
    m_navigation->setStartValue(bar()->value());
    m_navigation->setEndValue(target);
    m_navigation->start();
}

bool TranscriptChatScrollBehavior::eventFilter(QObject *watched, QEvent *event)
{
    // Look at the scroll area only for the events read here: while it is being destroyed its dying
    // children still send others through this filter, and by then it is no longer a QScrollArea.
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::KeyPress && type != QEvent::Resize) || !m_scrollArea)
        return false;
    switch (type) {
    case QEvent::Wheel:
        if (watched == m_scrollArea->viewport() || watched == bar()) {
            beginUserScroll();
            m_restTimer.start();
        }
        break;
    case QEvent::KeyPress:
        if (watched == m_scrollArea && isScrollKey(static_cast<QKeyEvent *>(event)->key())) {
            beginUserScroll();
            m_restTimer.start();
        }
        break;
    case QEvent::Resize:
        if (watched == m_scrollArea->viewport())
            layoutChanged();
        break;
    default:
        break;
    }
    // Events are only observed here; the scroll area still receives them and does the scrolling.
    return false;
}

void TranscriptChatScrollBehavior::beginUserScroll()
{
    m_navigation->stop();
    setState(false, true);
}

void TranscriptChatScrollBehavior::comeToRest()
{
    m_restTimer.stop();
    // Without a user scroll there is nothing to decide, and following set by streaming stays as it
    // is.
    if (!m_isUserScrolling)
        return;
    // With a maximum of 1000, resting at 964 leaves 36 and follows again; 963 leaves 37 and does
    // not.
    const int distance = bar()->maximum() - bar()->value();
    setState(distance <= followDistance, false);
}

void TranscriptChatScrollBehavior::layoutChanged()
{
    QWidget *content = m_scrollArea->widget();
    const QSize contentSize = content ? content->size() : QSize();
    const QSize viewportSize = m_scrollArea->viewport()->size();
    const bool changed = contentSize != m_contentSize || viewportSize != m_viewportSize;
    m_contentSize = contentSize;
    m_viewportSize = viewportSize;
    // The range can follow the content's resize a moment later, so a range change alone counts too.
    if ((changed || sender() == bar()) && m_followsBottom && !m_isUserScrolling)
        scrollToBottom();
}

void TranscriptChatScrollBehavior::scrollToBottom()
{
    // A glide left running would move the bar away from the end on its next step.
    m_navigation->stop();
    bar()->setValue(bar()->maximum());
}

void TranscriptChatScrollBehavior::setState(bool followsBottom, bool isUserScrolling)
{
    if (m_followsBottom == followsBottom && m_isUserScrolling == isUserScrolling)
        return;
    m_followsBottom = followsBottom;
    m_isUserScrolling = isUserScrolling;
    Q_EMIT stateChanged();
}

} // namespace quendel
