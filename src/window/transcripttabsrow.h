#pragma once

#include <QWidget>

class QAction;
class QHBoxLayout;
class QMenu;
class QToolButton;

namespace quendel {

class AccountViewController;
class WorkspaceTranscriptTabs;

/// The row above the reading pane while a transcript is loaded: the tab strip (Transcript,
/// Summary when allowed, the generated tabs) and the display-options menu ("Show speakers and
/// timestamps" when the transcript has spoken text, and the Bookmarks submenu).
class TranscriptTabsRow : public QWidget {
    Q_OBJECT
public:
    /// `controller` must outlive the row.
    explicit TranscriptTabsRow(AccountViewController &controller, QWidget *parent = nullptr);

    WorkspaceTranscriptTabs *tabs() const { return m_tabs; }
    QToolButton *displayOptionsButton() const { return m_optionsButton; }
    QMenu *displayOptionsMenu() const { return m_options; }
    /// The speaker-row switch; null while the menu does not offer it.
    QAction *speakerSwitch() const { return m_speakerSwitch; }
    /// Filled by the passage bookmarks; disabled while there is nothing to bookmark.
    QMenu *bookmarksMenu() const { return m_bookmarks; }
    /// The controls right of the tabs, before the display options (the find button goes here).
    QHBoxLayout *controlsLayout() const { return m_controls; }

    /// Builds the display-options menu for the current transcript (also when it opens).
    void refreshDisplayOptions();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    AccountViewController &m_controller;
    WorkspaceTranscriptTabs *m_tabs;
    QHBoxLayout *m_controls;
    QToolButton *m_optionsButton;
    QMenu *m_options;
    QMenu *m_bookmarks;
    QAction *m_speakerSwitch = nullptr;
};

} // namespace quendel
