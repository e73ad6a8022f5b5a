/*
 * Ties the tab strip and the display-options menu to the account's view state. Clicks go from the
 * strip to the view switcher, which changes the state; change signals from the state and the list
 * model then lead back to refresh(), which hands the strip a newly computed picture. The row keeps
 * no selection of its own. The options menu stands outside that loop: it is rebuilt when it is
 * about to open rather than on those signals.
 */
#include "window/transcripttabsrow.h"

#include "core/localizedtext.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/readerpane.h"
#include "ui/design/palette.h"
#include "ui/design/symbols.h"
#include "ui/navigation/workspacetranscripttabs.h"
#include "window/accountviewcontroller.h"
#include "window/displayedtranscriptcontent.h"
#include "window/transcriptviewswitcher.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace quendel {

TranscriptTabsRow::TranscriptTabsRow(AccountViewController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_tabs(new WorkspaceTranscriptTabs(this))
    , m_optionsButton(new QToolButton(this))
    , m_options(new QMenu(this))
    , m_bookmarks(new QMenu(localizedText(QStringLiteral("transcript.bookmarks"), QStringLiteral("Bookmarks")), this))
{
    setObjectName(QStringLiteral("TranscriptTabsRow"));
    auto *row = new QHBoxLayout(this);
    row->setSpacing(4);
    row->addWidget(m_tabs, 1);
    // Left empty here for callers of controlsLayout() to fill. Adding it before the options button
    // fixes its place between the tabs and that button, and the outer layout takes ownership of
    // it.
    m_controls = new QHBoxLayout;
    m_controls->setSpacing(4);
    row->addLayout(m_controls);

    const QString optionsTitle =
        localizedText(QStringLiteral("transcript.view.options"), QStringLiteral("Transcript display options"));
    m_optionsButton->setObjectName(QStringLiteral("displayOptionsButton"));
    m_optionsButton->setIcon(symbols::icon(QStringLiteral("slider.horizontal.3"), palette::workspaceSecondaryTextColor));
    m_optionsButton->setIconSize(QSize(16, 16));
    m_optionsButton->setFixedSize(32, 32);
    m_optionsButton->setAutoRaise(true);
    m_optionsButton->setToolTip(optionsTitle);
    m_optionsButton->setAccessibleName(optionsTitle);
    m_optionsButton->setPopupMode(QToolButton::InstantPopup);
    m_optionsButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_optionsButton->setMenu(m_options);
    row->addWidget(m_optionsButton);
    connect(m_options, &QMenu::aboutToShow, this, &TranscriptTabsRow::refreshDisplayOptions);

    TranscriptViewSwitcher &switcher = controller.viewSwitcher();
    AccountViewState &state = controller.state();
    connect(m_tabs, &WorkspaceTranscriptTabs::selectTranscript, &switcher, &TranscriptViewSwitcher::selectTranscriptTab);
    // The lambda refers to the state and the switcher that the controller hands out, so it relies
    // on the controller outliving the row.
    connect(m_tabs, &WorkspaceTranscriptTabs::selectSummary, this, [&state, &switcher] {
        if (!state.isSummaryVisible())
            switcher.showSummary();
    });
    connect(m_tabs, &WorkspaceTranscriptTabs::selectGeneratedTab, &switcher, &TranscriptViewSwitcher::selectGeneratedTab);
    connect(m_tabs, &WorkspaceTranscriptTabs::closeGeneratedTab, &switcher, &TranscriptViewSwitcher::closeGeneratedTab);

    // The braced list compiles only while these signals share one signature; a signal with other
    // parameters needs its own connect call.
    for (auto signal : {&AccountViewState::isSummaryVisibleChanged, &AccountViewState::isUtterancesVisibleChanged,
                        &AccountViewState::selectedTranslationCodeChanged,
                        &AccountViewState::selectedTranslationTypeChanged, &AccountViewState::selectedActionKindChanged,
                        &AccountViewState::generatedTranscriptTabsChanged})
        connect(&state, signal, this, &TranscriptTabsRow::refresh);
    TranscriptListViewModel &list = controller.transcriptsModel();
    for (auto signal : {&TranscriptListViewModel::selectedTranscriptDetailChanged,
                        &TranscriptListViewModel::selectedTranscriptSummaryChanged,
                        &TranscriptListViewModel::isDetailLoadingChanged})
        connect(&list, signal, this, &TranscriptTabsRow::refresh);
    // No signal has arrived yet, so the first state is pulled by hand. Filling the menu now also
    // gives speakerSwitch() an answer before the menu is first opened.
    refresh();
    refreshDisplayOptions();
}

// Recomputes the whole strip instead of tracking what changed, so it can run several times during
// one switch of view and the order of the signals does not matter.
void TranscriptTabsRow::refresh()
{
    m_tabs->setState(m_controller.viewSwitcher().tabStripState());
    setVisible(m_controller.hasLoadedDetail());
}

void TranscriptTabsRow::refreshDisplayOptions()
{
    // Clearing deletes the actions the menu owns, the old switch among them, so the pointer to it
    // is dropped at once. The bookmarks submenu belongs to the row and survives, ready to be added
    // again.
    m_options->clear();
    m_speakerSwitch = nullptr;
    TranscriptViewSwitcher &switcher = m_controller.viewSwitcher();
    if (switcher.offersSpeakerSwitch()) {
        m_speakerSwitch = m_options->addAction(
            localizedText(QStringLiteral("transcript.view.show_speakers"), QStringLiteral("Show speakers and timestamps")));
        m_speakerSwitch->setCheckable(true);
        // setChecked() emits toggled() but not triggered(), so setting the mark from the state
        // cannot flip the view.
        m_speakerSwitch->setChecked(m_controller.state().isUtterancesVisible());
        // Whatever the new check state, the switch flips the view.
        connect(m_speakerSwitch, &QAction::triggered, &switcher, &TranscriptViewSwitcher::toggleSpeakerRows);
        m_options->addSeparator();
    }
    m_options->addMenu(m_bookmarks);
    m_bookmarks->setEnabled(!m_controller.displayedContent().passageUtterances().isEmpty());
}

void TranscriptTabsRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Worked out from the row's own width at every resize, by the reader pane's padding rule.
    const int padding = ReaderPane::horizontalPadding(width());
    layout()->setContentsMargins(padding, 0, padding, 0);
}

} // namespace quendel
