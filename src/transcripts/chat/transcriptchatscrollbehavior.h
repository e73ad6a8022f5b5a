#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <chrono>

class QPropertyAnimation;
class QScrollArea;
class QScrollBar;

namespace quendel {

/// Keeps a chat list at its end while an answer streams and the content grows, stops following
/// the moment the user scrolls, follows again when the user lets the list come to rest within
/// 36 px of its end, and jumps to the top when its owner asks. The desktop reports no scroll
/// phases, so they are made here: user scrolling starts on a wheel event, a scroll-bar press or
/// action, or a keyboard scroll, and comes to rest 150 ms after the last of them or when the
/// scroll bar is released. Scrolls made in code never change the state.
class TranscriptChatScrollBehavior : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool followsBottom READ followsBottom NOTIFY stateChanged)
    Q_PROPERTY(bool isUserScrolling READ isUserScrolling NOTIFY stateChanged)
public:
    /// The most a list may rest above its end and still follow it.
    static constexpr int followDistance = 36;
    static constexpr std::chrono::milliseconds restDelay{150};

    /// Attaches to `scrollArea` (its parent), whose widget is the list.
    explicit TranscriptChatScrollBehavior(QScrollArea *scrollArea);

    /// An answer is being received; becoming true follows the end.
    void setStreaming(bool streaming);
    bool isStreaming() const { return m_isStreaming; }
    /// Every change of this counter jumps to the top target.
    void setTopScrollRequest(int request);
    /// Where a jump to the top lands: this widget's top inside the list (the list's top when none).
    void setTopTarget(QWidget *target) { m_topTarget = target; }
    /// The length of the jump to the top; zero makes it immediate.
    void setNavigationAnimation(std::chrono::milliseconds duration) { m_navigationDuration = duration; }

    bool followsBottom() const { return m_followsBottom; }
    bool isUserScrolling() const { return m_isUserScrolling; }

Q_SIGNALS:
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beginUserScroll();
    void comeToRest();
    void layoutChanged();
    void scrollToBottom();
    void setState(bool followsBottom, bool isUserScrolling);
    QScrollBar *bar() const;

    QPointer<QScrollArea> m_scrollArea;
    QPointer<QWidget> m_topTarget;
    QPropertyAnimation *m_navigation = nullptr;
    std::chrono::milliseconds m_navigationDuration{0};
    QTimer m_restTimer;
    QSize m_contentSize;
    QSize m_viewportSize;
    int m_topScrollRequest = 0;
    bool m_isStreaming = false;
    bool m_followsBottom = false;
    bool m_isUserScrolling = false;
};

} // namespace quendel
