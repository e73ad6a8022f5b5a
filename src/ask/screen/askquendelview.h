#pragma once

#include "ask/engine/askcitation.h"
#include "ask/engine/askscope.h"
#include "ask/engine/askscopeoption.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWindow;

namespace quendel {

class APIClient;
class AskComposerView;
class AskHistorySheet;
class AskHomeSurface;
class AskMessageRow;
class AskNavigationBar;
class AskScopePicker;
class AskSourceView;
class Clock;
class RenameDialog;
class TranscriptChatScrollBehavior;

namespace ask {
class AskQuendelModel;
}

/// The label of `scope` in the composer: "All recordings" for everything, else the title of the
/// option with the same kind and identifiers ("All recordings" when none has), then " · Custom
/// dates" when the scope starts at a date.
QString askScopeTitle(const ask::AskScope &scope, const QList<ask::AskScopeOption> &options);

/// The page on which the user asks questions across transcripts. It owns its Ask model, shows the
/// home surface while the conversation is empty and the message list otherwise, with an error
/// banner and the composer, and presents the history, scope and cited-source sheets. Shown, it
/// loads; hidden, minimised or with its window hidden, it stops the answer stream and drops the
/// shown messages, and it reopens the conversation when the window comes back.
class AskQuendelView : public QWidget {
    Q_OBJECT
public:
    /// Opens a cited transcript in the reader; throws what keeps it from opening.
    using TranscriptOpener = std::function<void(const ask::AskCitation &)>;
    /// What the window lends the page.
    struct Actions {
        std::function<void()> onRecord;
        std::function<void()> onLibrary;
        TranscriptOpener onOpenTranscript;
    };

    /// Makes its own model over `client`; `client` and `clock` must outlive the page.
    AskQuendelView(APIClient &client, Actions actions, Clock &clock, QWidget *parent = nullptr);
    ~AskQuendelView() override;

    ask::AskQuendelModel &model() { return *m_model; }

    const QString &draft() const { return m_draft; }
    void setDraft(const QString &draft);
    /// Ask takes questions: available and the account not blocked now.
    bool inputAvailable() const;
    QString scopeTitle() const;

    /// The composer's send: nothing while busy, unavailable or blank; else the draft goes as
    /// typed and the composer empties, and a failure puts the question back.
    void submitDraft();
    /// A suggestion chip: the model alone decides whether it goes.
    void sendSuggestion(const QString &prompt);
    /// A citation with a usable time opens its transcript; without one, or when that fails, the
    /// source sheet shows it.
    void openCitation(const ask::AskCitation &citation);
    /// The banner's button: retries a failed or cancelled run, else reloads.
    void tryAgain();
    /// Stops the answer stream and empties the shown messages; the conversation stays open.
    void suspendConversation();
    /// While held, showing the page loads nothing: the window's first rows go ahead of Ask's
    /// requests. The release makes the load the page held back.
    void setLoadingHeld(bool held);

    void presentHistory();
    void presentScope();

    AskNavigationBar *navigationBar() const { return m_navigationBar; }
    AskHomeSurface *homeSurface() const { return m_home; }
    /// The composer of the layout that shows.
    AskComposerView *composer() const;
    bool showsHome() const;
    /// The rows of the conversation, in order.
    QList<AskMessageRow *> messageRows() const;
    QScrollArea *messageList() const { return m_list; }
    QPushButton *earlierMessagesButton() const { return m_earlier; }
    /// The banner's text while it shows.
    std::optional<QString> bannerText() const;
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    AskHistorySheet *historySheet() const;
    AskScopePicker *scopePicker() const;
    AskSourceView *sourceSheet() const;
    const std::optional<ask::AskCitation> &citation() const { return m_citation; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    AskComposerView *makeComposer();
    QWidget *makeMessageList();
    QWidget *makeBanner();
    void showLayout();
    void showRows();
    void showBanner();
    void showInputState();
    void presentSource(const ask::AskCitation &citation);
    void watchWindow();
    void windowVisibilityChanged();
    void requestReload();
    QCoro::Task<void> sendQuestion(QString question);

    std::unique_ptr<ask::AskQuendelModel> m_model;
    Actions m_actions;
    QString m_draft;
    std::optional<ask::AskCitation> m_citation;
    bool m_inBackground = false;
    bool m_reloadQueued = false;
    bool m_loadingHeld = false;
    bool m_reloadHeldBack = false;
    QPointer<QWindow> m_watchedWindow;

    AskNavigationBar *m_navigationBar = nullptr;
    QStackedWidget *m_pages = nullptr;
    AskHomeSurface *m_home = nullptr;
    QList<AskComposerView *> m_composers;
    AskComposerView *m_homeComposer = nullptr;
    AskComposerView *m_conversationComposer = nullptr;
    QWidget *m_conversationComposerRow = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_earlier = nullptr;
    QWidget *m_bottomAnchor = nullptr;
    QHash<QString, AskMessageRow *> m_rows;
    TranscriptChatScrollBehavior *m_scrollBehavior = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QPointer<AskHistorySheet> m_historySheet;
    QPointer<AskScopePicker> m_scopePicker;
    QPointer<RenameDialog> m_scopeSheet;
    QPointer<AskSourceView> m_sourceSheet;
};

} // namespace quendel
