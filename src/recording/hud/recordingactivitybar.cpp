#include "recording/hud/recordingactivitybar.h"

#include "core/localizedtext.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/flow/transcriptionactivity.h"
#include "recording/hud/activitystatusrow.h"
#include "recording/hud/activitystatussymbol.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/workspacesurface.h"
#include "ui/design/plaintext.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace quendel {
namespace {

QString activityText(const char *key, const char *english)
{
    return localizedText(QString::fromLatin1(key), QString::fromUtf8(english));
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

} // namespace

RecordingActivityBar::RecordingActivityBar(RecordingViewModel &model, TranscriptionActivity &activity, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_activity(activity)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(activityText("transcription.activity.details_hint", "Show recording progress and details"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    m_symbol = new ActivityStatusSymbol(this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_title = new QLabel(this);
    m_title->setFont(Theme::uiFont(14, QFont::Medium));
    m_title->setMaximumWidth(200);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    m_badge = new QLabel(this);
    m_badge->setFont(Theme::uiFont(13, QFont::DemiBold));
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    setMinimumHeight(34);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("activityPopup"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto *popupFrame = new QVBoxLayout(m_popup);
    popupFrame->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(m_popup);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    m_popupLayout = new QVBoxLayout(inner);
    m_popupLayout->setContentsMargins(0, 0, 0, 0);
    m_popupLayout->setSpacing(0);
    scroll->setWidget(inner);
    popupFrame->addWidget(scroll);
    m_popup->setFixedWidth(360);

    m_emphasis.setSingleShot(true);
    m_emphasis.setInterval(std::chrono::seconds(6));
    connect(&m_emphasis, &QTimer::timeout, this, [this] {
        m_uploadEmphasized = false;
        refresh();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
    connect(&model, &RecordingViewModel::hudStateChanged, this, &RecordingActivityBar::hudStateChanged);
    for (auto signal : {&RecordingViewModel::statusMessageChanged, &RecordingViewModel::errorMessageChanged,
                        &RecordingViewModel::outputPathChanged, &RecordingViewModel::uploadProgressChanged})
        connect(&model, signal, this, &RecordingActivityBar::refresh);
    connect(&activity, &TranscriptionActivity::itemsChanged, this, &RecordingActivityBar::refresh);
    hudStateChanged();
}

RecordingActivityBar::~RecordingActivityBar() = default;

RecordingActivitySummary RecordingActivityBar::summary() const
{
    return RecordingActivitySummary::make(m_model.hudState(), m_model.statusMessage(), m_activity.items());
}

void RecordingActivityBar::hudStateChanged()
{
    m_uploadEmphasized = true;
    m_emphasis.stop();
    if (summary().includesRecordingEntry)
        m_emphasis.start();
    refresh();
}

bool RecordingActivityBar::isExpanded() const { return m_popup->isVisible(); }

void RecordingActivityBar::setExpanded(bool expanded)
{
    if (!expanded) {
        m_popup->hide();
        return;
    }
    if (summary().entryCount == 0)
        return;
    rebuildPopup();
    // Above the bar, left-aligned with it.
    const QPoint anchor = mapToGlobal(QPoint(0, 0));
    m_popup->move(anchor.x(), anchor.y() - m_popup->height() - 6);
    m_popup->show();
}

QString RecordingActivityBar::shownTitle() const { return m_title->isHidden() ? QString() : m_title->text(); }

QString RecordingActivityBar::badgeText() const { return m_badge->isHidden() ? QString() : m_badge->text(); }

QList<ActivityStatusRow *> RecordingActivityBar::rows() const
{
    return m_popup->findChildren<ActivityStatusRow *>();
}

QList<QAbstractButton *> RecordingActivityBar::dismissButtons() const
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *button : m_popup->findChildren<QAbstractButton *>())
        if (!button->property("itemID").isNull())
            buttons << button;
    return buttons;
}

QAbstractButton *RecordingActivityBar::openControlsButton() const
{
    return m_popup->findChild<QAbstractButton *>(QStringLiteral("openControls"));
}

void RecordingActivityBar::refresh()
{
    const RecordingActivitySummary now = summary();
    setVisible(now.entryCount > 0);
    if (now.entryCount == 0) {
        setExpanded(false);
        return;
    }
    const std::optional<double> progress = [&]() -> std::optional<double> {
        const QVariant value = m_model.uploadProgressValue();
        return now.showsRecordingState && value.isValid() && !value.isNull() ? std::optional(value.toDouble()) : std::nullopt;
    }();
    const bool featuredReady = !now.showsRecordingState && now.featuredItem && now.featuredItem->isReady;
    m_symbol->setStatus(now.hasAnyError, featuredReady, progress);

    const bool showsTitle = now.hasAnyError || (now.showsRecordingState && m_uploadEmphasized)
        || (!now.showsRecordingState && now.featuredItem && now.featuredItem->isEmphasized);
    m_title->setText(QFontMetrics(m_title->font()).elidedText(now.title, Qt::ElideRight, 200));
    m_title->setVisible(showsTitle);
    m_badge->setText(QLocale().toString(now.entryCount));
    m_badge->setVisible(now.entryCount >= 2);
    setAccessibleName(now.title);
    setToolTip(plainRichText(now.title));
    if (isExpanded())
        rebuildPopup();
    updateGeometry();
    adjustSize();
    update();
}

void RecordingActivityBar::rebuildPopup()
{
    if (m_popupContent) {
        m_popupContent->hide();
        m_popupContent->setParent(nullptr);
        m_popupContent->deleteLater();
    }
    m_popupContent = new QWidget;
    auto *column = new QVBoxLayout(m_popupContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_popupLayout->addWidget(m_popupContent);

    auto *header = new QLabel(activityText("transcription.activity.title", "Recording activity"), m_popupContent);
    header->setFont(Theme::uiFont(15, QFont::DemiBold));
    header->setContentsMargins(16, 16, 16, 16);
    column->addWidget(header);
    column->addWidget(divider(m_popupContent));

    const RecordingActivitySummary now = summary();
    if (now.includesRecordingEntry) {
        auto *section = new QWidget(m_popupContent);
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(16, 16, 16, 16);
        sectionLayout->setSpacing(10);
        const QVariant progress = m_model.uploadProgressValue();
        const QString subtitle = m_model.outputPath().isEmpty() ? activityText("transcription.activity.recording", "Recording")
                                                                : QFileInfo(m_model.outputPath()).fileName();
        sectionLayout->addWidget(new ActivityStatusRow(
            m_model.statusMessage(), subtitle, m_model.hasError() ? std::optional(m_model.errorMessage()) : std::nullopt,
            m_model.hudState() == RecordingHUDState::Failed, false,
            progress.isValid() && !progress.isNull() ? std::optional(progress.toDouble()) : std::nullopt, section));
        auto *open = new QPushButton(activityText("transcription.activity.open_controls", "Open recording controls"), section);
        open->setObjectName(QStringLiteral("openControls"));
        connect(open, &QPushButton::clicked, this, [this] {
            setExpanded(false);
            m_model.performPrimaryAction();
        });
        sectionLayout->addWidget(open, 0, Qt::AlignLeft);
        column->addWidget(section);
    }
    const QList<TranscriptionActivityItem> items = m_activity.items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TranscriptionActivityItem &item = items[i];
        if (i > 0 || now.includesRecordingEntry)
            column->addWidget(divider(m_popupContent));
        auto *itemRow = new QWidget(m_popupContent);
        auto *layout = new QHBoxLayout(itemRow);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(8);
        layout->addWidget(new ActivityStatusRow(item.message, item.title,
                                                item.hasError ? std::optional(item.detail) : std::nullopt, item.hasError,
                                                item.isReady, std::nullopt, itemRow),
                          1);
        if (item.isFinished) {
            auto *dismiss = new QToolButton(itemRow);
            dismiss->setIcon(symbols::icon(QStringLiteral("xmark"), palette().color(QPalette::PlaceholderText)));
            dismiss->setAutoRaise(true);
            dismiss->setFixedSize(28, 28);
            dismiss->setAccessibleName(activityText("transcription.activity.dismiss", "Dismiss transcription status"));
            dismiss->setProperty("itemID", item.id);
            const QString id = item.id;
            connect(dismiss, &QToolButton::clicked, this, [this, id] { m_activity.dismiss(id); });
            layout->addWidget(dismiss, 0, Qt::AlignTop);
        }
        column->addWidget(itemRow);
    }
    // As tall as its content, at most 360; beyond that it scrolls.
    m_popupContent->adjustSize();
    const int frame = 2 * m_popup->frameWidth();
    m_popup->resize(360, std::min(360, m_popupContent->sizeHint().height() + frame));
}

QSize RecordingActivityBar::sizeHint() const
{
    const QSize content = layout()->sizeHint();
    return {content.width(), std::max(34, content.height())};
}

void RecordingActivityBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    WorkspaceSurface::paintSurface(painter, QRectF(rect()), 18);
}

} // namespace quendel
