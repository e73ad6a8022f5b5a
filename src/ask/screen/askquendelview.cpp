#include "ask/screen/askquendelview.h"

#include "ask/engine/askquendelmodel.h"
#include "ask/screen/askcomposerview.h"
#include "ask/screen/askhistorysheet.h"
#include "ask/screen/askhomesurface.h"
#include "ask/screen/askmessagerow.h"
#include "ask/screen/asknavigationbar.h"
#include "ask/screen/askscopepicker.h"
#include "ask/screen/asksourceview.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/chat/transcriptchatscrollbehavior.h"
#include "transcripts/librarypanel/renamedialog.h"
#include "ui/design/palette.h"
#include "ui/design/sheetframe.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

namespace quendel {

namespace {

constexpr int columnMaxWidth = 720;
constexpr int rowSpacing = 30;
constexpr int footnotePixelSize = 12;
/// The page lies on the same surface as the reader beside it.
constexpr DynamicColor pageColor{qRgb(19, 21, 28), qRgb(251, 251, 253)};

bool sameTarget(const ask::AskScope &a, const ask::AskScope &b)
{
    return a.type == b.type && a.workspaceUuid == b.workspaceUuid && a.collectionUuid == b.collectionUuid
        && a.transcriptUuid == b.transcriptUuid;
}

bool hasUsableTime(const ask::AskCitation &citation)
{
    return citation.startMs && std::isfinite(*citation.startMs) && *citation.startMs >= 0;
}

/// The window's opener as the source sheet awaits it; what it throws reaches the sheet.
QCoro::Task<void> openTranscript(AskQuendelView::TranscriptOpener opener, ask::AskCitation citation)
{
    opener(citation);
    co_return;
}

/// A column of at most `maxWidth`, centred in whatever width it is given.
class CentredColumn : public QWidget {
public:
    CentredColumn(QWidget *content, int maxWidth)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        content->setMaximumWidth(maxWidth);
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The column takes the width first (up to its cap); the sides share what is left.
        layout->addStretch(1);
        layout->addWidget(content, 1000);
        layout->addStretch(1);
    }
};

} // namespace

QString askScopeTitle(const ask::AskScope &scope, const QList<ask::AskScopeOption> &options)
{
    QString base = localizedEnglishText("All recordings");
    if (scope.type != QLatin1String("all")) {
        const auto match = std::find_if(options.cbegin(), options.cend(),
                                        [&](const ask::AskScopeOption &option) { return sameTarget(option.scope, scope); });
        if (match != options.cend())
            base = match->title;
    }
    if (scope.dateFrom)
        base += QStringLiteral(" \u00B7 ") + localizedEnglishText("Custom dates");
    return base;
}

AskQuendelView::AskQuendelView(APIClient &client, Actions actions, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<ask::AskQuendelModel>(client, clock))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("AskQuendelView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_navigationBar = new AskNavigationBar(this);
    layout->addWidget(m_navigationBar);
    connect(m_navigationBar, &AskNavigationBar::newConversationRequested, this,
            [this] { m_model->startNewConversation(); });
    connect(m_navigationBar, &AskNavigationBar::historyRequested, this, &AskQuendelView::presentHistory);
    connect(m_navigationBar, &AskNavigationBar::libraryRequested, this, [this] {
        if (m_actions.onLibrary)
            m_actions.onLibrary();
    });
    connect(m_navigationBar, &AskNavigationBar::recordRequested, this, [this] {
        if (m_actions.onRecord)
            m_actions.onRecord();
    });

    m_pages = new QStackedWidget(this);
    m_homeComposer = makeComposer();
    m_home = new AskHomeSurface(m_homeComposer, defaultAskSuggestions());
    connect(m_home, &AskHomeSurface::recordRequested, m_navigationBar, &AskNavigationBar::recordRequested);
    connect(m_home, &AskHomeSurface::libraryRequested, m_navigationBar, &AskNavigationBar::libraryRequested);
    connect(m_home, &AskHomeSurface::suggestionChosen, this, &AskQuendelView::sendSuggestion);
    m_home->viewport()->setAutoFillBackground(false);
    m_home->widget()->setAutoFillBackground(false);
    m_home->setFrameShape(QFrame::NoFrame);
    m_pages->addWidget(m_home);
    m_pages->addWidget(makeMessageList());
    layout->addWidget(m_pages, 1);
    layout->addWidget(makeBanner());

    m_conversationComposerRow = new QWidget(this);
    auto *composerRow = new QHBoxLayout(m_conversationComposerRow);
    composerRow->setContentsMargins(20, 0, 20, 14);
    m_conversationComposer = makeComposer();
    m_conversationComposer->setMaximumWidth(columnMaxWidth);
    composerRow->addWidget(m_conversationComposer);
    layout->addWidget(m_conversationComposerRow);

    ask::AskQuendelModel &model = *m_model;
    connect(&model, &ask::AskQuendelModel::messagesChanged, this, &AskQuendelView::showLayout);
    connect(&model, &ask::AskQuendelModel::messagesChanged, this, &AskQuendelView::showRows);
    connect(&model, &ask::AskQuendelModel::progressChanged, this, &AskQuendelView::showRows);
    connect(&model, &ask::AskQuendelModel::isBusyChanged, this, &AskQuendelView::showRows);
    connect(&model, &ask::AskQuendelModel::hasOlderMessagesChanged, this, &AskQuendelView::showRows);
    connect(&model, &ask::AskQuendelModel::isBusyChanged, this, &AskQuendelView::showInputState);
    for (auto signal : {&ask::AskQuendelModel::availableChanged, &ask::AskQuendelModel::accountBlockedUntilChanged,
                        &ask::AskQuendelModel::transcriptCountChanged, &ask::AskQuendelModel::scopeChanged,
                        &ask::AskQuendelModel::optionsChanged})
        connect(&model, signal, this, &AskQuendelView::showInputState);
    for (auto signal : {&ask::AskQuendelModel::errorChanged, &ask::AskQuendelModel::runChanged,
                        &ask::AskQuendelModel::accountBlockedUntilChanged})
        connect(&model, signal, this, &AskQuendelView::showBanner);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    connect(&Theme::shared(), &Theme::changed, this, &AskQuendelView::showBanner);
    showLayout();
    showRows();
    showInputState();
    showBanner();
}

AskQuendelView::~AskQuendelView()
{
    // A top-level page hides its window as it goes, after the model is gone.
    if (m_watchedWindow)
        disconnect(m_watchedWindow, nullptr, this, nullptr);
    // The sheets read the model; they go before it.
    delete m_sourceSheet.data();
    delete m_historySheet.data();
    delete m_scopeSheet.data();
}

AskComposerView *AskQuendelView::makeComposer()
{
    auto *composer = new AskComposerView;
    m_composers << composer;
    connect(composer, &AskComposerView::draftChanged, this, &AskQuendelView::setDraft);
    connect(composer, &AskComposerView::sendRequested, this, &AskQuendelView::submitDraft);
    connect(composer, &AskComposerView::cancelRequested, this, [this] { m_model->cancelRun(); });
    connect(composer, &AskComposerView::scopeRequested, this, &AskQuendelView::presentScope);
    return composer;
}

QWidget *AskQuendelView::makeMessageList()
{
    m_list = new QScrollArea;
    m_list->setObjectName(QStringLiteral("AskMessageList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *column = new QWidget;
    m_rowsLayout = new QVBoxLayout(column);
    m_rowsLayout->setContentsMargins(24, 26, 24, 20);
    m_rowsLayout->setSpacing(rowSpacing);
    m_earlier = new QPushButton(localizedEnglishText("Earlier messages"), column);
    m_earlier->setFlat(true);
    m_earlier->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_earlier, &QPushButton::clicked, this, [this] { m_model->loadOlderMessages(); });
    m_rowsLayout->addWidget(m_earlier);
    // The end of the list, where a streaming answer keeps it.
    m_bottomAnchor = new QWidget(column);
    m_bottomAnchor->setObjectName(QStringLiteral("ChatBottom"));
    m_bottomAnchor->setFixedHeight(1);
    m_rowsLayout->addWidget(m_bottomAnchor);
    m_rowsLayout->addStretch(1);
    m_list->setWidget(new CentredColumn(column, columnMaxWidth));
    // The page paints its surface; the list lets it through.
    m_list->widget()->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_scrollBehavior = new TranscriptChatScrollBehavior(m_list);
    return m_list;
}

QWidget *AskQuendelView::makeBanner()
{
    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("AskErrorBanner"));
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(16, 8, 16, 8);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setWordWrap(true);
    m_bannerText->setFont(Theme::uiFont(footnotePixelSize));
    m_bannerText->setTextFormat(Qt::PlainText);
    row->addWidget(m_bannerText, 1);
    m_tryAgain = new QPushButton(localizedEnglishText("Try Again"), m_banner);
    row->addWidget(m_tryAgain);
    connect(m_tryAgain, &QPushButton::clicked, this, &AskQuendelView::tryAgain);
    return m_banner;
}

void AskQuendelView::setDraft(const QString &draft)
{
    m_draft = draft;
    for (AskComposerView *composer : std::as_const(m_composers)) {
        if (composer->draft() != draft)
            composer->setDraft(draft);
    }
}

bool AskQuendelView::inputAvailable() const
{
    return m_model->available() && !m_model->isAccountBlocked();
}

QString AskQuendelView::scopeTitle() const
{
    return askScopeTitle(m_model->scope(), m_model->options());
}

AskComposerView *AskQuendelView::composer() const
{
    return showsHome() ? m_homeComposer : m_conversationComposer;
}

bool AskQuendelView::showsHome() const
{
    return m_pages->currentWidget() == m_home;
}

QList<AskMessageRow *> AskQuendelView::messageRows() const
{
    QList<AskMessageRow *> rows;
    for (int index = 0; index < m_rowsLayout->count(); ++index) {
        if (auto *row = qobject_cast<AskMessageRow *>(m_rowsLayout->itemAt(index)->widget()))
            rows << row;
    }
    return rows;
}

AskHistorySheet *AskQuendelView::historySheet() const
{
    return m_historySheet;
}

AskScopePicker *AskQuendelView::scopePicker() const
{
    return m_scopePicker;
}

AskSourceView *AskQuendelView::sourceSheet() const
{
    return m_sourceSheet;
}

std::optional<QString> AskQuendelView::bannerText() const
{
    if (m_banner->isHidden())
        return std::nullopt;
    return m_bannerText->text();
}

void AskQuendelView::showLayout()
{
    const bool empty = m_model->messages().isEmpty();
    m_pages->setCurrentIndex(empty ? 0 : 1);
    m_conversationComposerRow->setVisible(!empty);
}

// Rows keep their identity (the message id) while the list changes, so a streaming answer is
// updated in place; only the last row may be active, and only while the model is busy.
void AskQuendelView::showRows()
{
    const QList<ask::AskMessage> &messages = m_model->messages();
    const bool busy = m_model->isBusy();
    const QString activeId = busy && !messages.isEmpty() ? messages.last().id : QString();
    const std::optional<QString> &progress = m_model->progress();

    QHash<QString, AskMessageRow *> kept;
    QList<AskMessageRow *> ordered;
    for (const ask::AskMessage &message : messages) {
        const bool active = !activeId.isEmpty() && message.id == activeId;
        AskMessageRow *row = m_rows.take(message.id);
        if (row)
            row->update(message, active, progress);
        else
            row = new AskMessageRow(message, active, progress,
                                    [this](const ask::AskCitation &citation) { openCitation(citation); });
        kept.insert(message.id, row);
        ordered << row;
    }
    // Later, since a row's own action may be running; out of the list at once.
    for (AskMessageRow *gone : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rows = kept;
    // Between the "Earlier messages" button and the bottom anchor, in the messages' order.
    for (AskMessageRow *row : std::as_const(ordered))
        m_rowsLayout->removeWidget(row);
    int position = m_rowsLayout->indexOf(m_earlier) + 1;
    for (AskMessageRow *row : std::as_const(ordered))
        m_rowsLayout->insertWidget(position++, row);
    m_earlier->setVisible(m_model->hasOlderMessages());
    m_scrollBehavior->setStreaming(busy);
}

void AskQuendelView::showInputState()
{
    const bool available = inputAvailable();
    const QString title = scopeTitle();
    for (AskComposerView *composer : std::as_const(m_composers)) {
        composer->setScopeTitle(title);
        composer->setBusy(m_model->isBusy());
        composer->setAvailable(available);
    }
    m_home->setAvailable(available);
    m_home->setTranscriptCount(int(m_model->transcriptCount().value_or(0)));
}

void AskQuendelView::showBanner()
{
    const std::optional<QString> &error = m_model->error();
    m_banner->setVisible(error.has_value());
    if (!error)
        return;
    m_bannerText->setText(*error);
    setTextColor(m_bannerText, palette::workspaceSecondaryTextColor);
    const std::optional<ask::AskRun> &run = m_model->run();
    const bool guardrail = run && run->errorCode && run->errorCode->startsWith(QLatin1String("guardrail_"));
    m_tryAgain->setVisible(!m_model->isAccountBlocked() && !guardrail);
}

void AskQuendelView::submitDraft()
{
    if (m_model->isBusy() || !m_model->available() || m_draft.trimmed().isEmpty())
        return;
    const QString question = m_draft;
    setDraft(QString());
    sendQuestion(question);
}

QCoro::Task<void> AskQuendelView::sendQuestion(QString question)
{
    QPointer<AskQuendelView> self(this);
    co_await m_model->send(question);
    if (self && self->m_model->error())
        self->setDraft(question);
}

void AskQuendelView::sendSuggestion(const QString &prompt)
{
    m_model->send(prompt);
}

void AskQuendelView::openCitation(const ask::AskCitation &citation)
{
    if (hasUsableTime(citation) && m_actions.onOpenTranscript) {
        try {
            m_actions.onOpenTranscript(citation);
            return;
        } catch (...) {
            // The source sheet offers the passage instead; the failure itself is not shown.
        }
    }
    presentSource(citation);
}

void AskQuendelView::presentSource(const ask::AskCitation &citation)
{
    if (m_sourceSheet) {
        // One source sheet at a time: the same citation keeps its sheet, another replaces it.
        if (m_citation && m_citation->number == citation.number)
            return;
        m_sourceSheet->closeSheet();
    }
    m_citation = citation;
    QPointer<AskQuendelView> self(this);
    AskSourceModel::PageLoader loadPage = [self, citation](qint64 offset) -> QCoro::Task<ask::AskSourceResponse> {
        if (!self)
            throw CancellationError();
        return self->m_model->api().sourcePage(citation.transcriptUuid, citation.workspaceUuid, offset);
    };
    AskSourceView::TranscriptOpener opener;
    if (m_actions.onOpenTranscript)
        opener = [open = m_actions.onOpenTranscript](ask::AskCitation cited) { return openTranscript(open, cited); };
    auto *sheet = new AskSourceView(citation, std::move(loadPage), std::move(opener), &m_model->api().client(), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sourceSheet == sheet) {
            m_citation.reset();
            m_sourceSheet.clear();
        }
    });
    m_sourceSheet = sheet;
    SheetFrame::attach(*sheet);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void AskQuendelView::tryAgain()
{
    const std::optional<ask::AskRun> &run = m_model->run();
    if (run && (run->state == QLatin1String("failed") || run->state == QLatin1String("cancelled")))
        m_model->retryRun();
    else
        m_model->reload();
}

void AskQuendelView::presentHistory()
{
    if (!m_historySheet) {
        m_historySheet = new AskHistorySheet(*m_model, window());
        connect(m_historySheet, &AskHistorySheet::conversationChosen, this, [this](const QString &id) {
            m_historySheet->accept();
            m_model->openConversation(id);
        });
    }
    m_historySheet->open();
}

void AskQuendelView::presentScope()
{
    if (m_scopeSheet)
        return;
    QPointer<AskQuendelView> self(this);
    auto search = [self](QString query) -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->m_model->searchScopeTranscripts(std::move(query));
    };
    auto *picker = new AskScopePicker(window(), m_model->options(), m_model->scope(), std::move(search),
                                      [this](const ask::AskScope &scope) {
                                          m_model->startNewConversation(scope);
                                          if (m_scopeSheet)
                                              m_scopeSheet->dismiss();
                                      });
    m_scopePicker = picker;
    m_scopeSheet = &picker->dialog();
    m_scopeSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_model.get(), &ask::AskQuendelModel::optionsChanged, picker,
            [this, picker] { picker->setOptions(m_model->options()); });
    SheetFrame::attach(*m_scopeSheet);
    m_scopeSheet->setWindowModality(Qt::WindowModal);
    m_scopeSheet->open();
}

void AskQuendelView::suspendConversation()
{
    m_model->cancelStream();
    m_model->setMessages({});
}

void AskQuendelView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::shared().color(pageColor));
}

void AskQuendelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    // A spontaneous show is the window coming back from the desktop; the window's visibility
    // tells that apart from minimising, so only the page's own appearance reloads here.
    if (!event->spontaneous())
        requestReload();
}

void AskQuendelView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        suspendConversation();
}

void AskQuendelView::watchWindow()
{
    QWindow *handle = window()->windowHandle();
    if (handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        disconnect(m_watchedWindow, nullptr, this, nullptr);
    m_watchedWindow = handle;
    if (handle)
        connect(handle, &QWindow::visibilityChanged, this, &AskQuendelView::windowVisibilityChanged);
}

// The desktop has no background phase: the window minimised or hidden counts as background, its
// coming back as active; losing focus changes nothing.
void AskQuendelView::windowVisibilityChanged()
{
    const QWindow::Visibility visibility = m_watchedWindow ? m_watchedWindow->visibility() : QWindow::Hidden;
    const bool background = visibility == QWindow::Minimized || visibility == QWindow::Hidden;
    if (background == m_inBackground)
        return;
    m_inBackground = background;
    if (background) {
        suspendConversation();
        if (m_sourceSheet)
            m_sourceSheet->applicationWentToBackground();
    } else {
        requestReload();
        if (m_sourceSheet)
            m_sourceSheet->applicationBecameActive();
    }
}

// Showing the window reports both the page's appearance and the window's visibility; they make one
// reload, run once the turn is over and only if the page is still in front.
void AskQuendelView::setLoadingHeld(bool held)
{
    m_loadingHeld = held;
    if (!held && std::exchange(m_reloadHeldBack, false))
        requestReload();
}

void AskQuendelView::requestReload()
{
    if (m_loadingHeld) {
        m_reloadHeldBack = true;
        return;
    }
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadQueued = false;
        if (isVisible() && !m_inBackground)
            m_model->reload();
    });
}

} // namespace quendel
