#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace quendel {

class TranscriptTabItem;

/// The strip of tabs above a transcript: Transcript, Summary, then the owner's generated tabs,
/// each closable. The strip never changes the selection itself: a click emits the matching
/// signal and the owner passes new flags back in. When the selected tab changes, a tab cut off at
/// either edge scrolls into view by the least distance; a wholly visible one does not move.
class WorkspaceTranscriptTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 40;

    struct GeneratedTab {
        QString id;
        QString title;
        QString symbol;
        bool isSelected = false;
        bool isEnabled = true;
    };
    struct State {
        bool isTranscriptSelected = true;
        bool isSummarySelected = false;
        bool canSummarize = false;
        QList<GeneratedTab> generatedTabs;
    };

    explicit WorkspaceTranscriptTabs(QWidget *parent = nullptr);

    void setState(State state);
    const State &state() const { return m_state; }

    /// The id of the tab shown selected: the first selected generated tab, else "summary" when
    /// the summary is selected, else "transcript".
    QString selectedTabID() const;
    /// The item of `id`, or null.
    TranscriptTabItem *item(const QString &id) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    /// The id under the pointer, empty when none.
    QString hoveredTab() const { return m_hoveredTab; }

Q_SIGNALS:
    void selectTranscript();
    void selectSummary();
    void selectGeneratedTab(const QString &id);
    void closeGeneratedTab(const QString &id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void fitContent();
    void scrollSelectedTabIntoView(const QString &id);
    void setHoveredTab(const QString &id);

    State m_state;
    bool m_shown = false;
    QString m_hoveredTab;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_row = nullptr;
    QList<TranscriptTabItem *> m_items;
    QVariantAnimation *m_scrolling = nullptr;
};

} // namespace quendel
