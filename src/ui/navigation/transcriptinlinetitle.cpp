#include "ui/navigation/transcriptinlinetitle.h"

#include "core/error.h"
#include "core/localizedtext.h"
#include "ui/design/activityindicator.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/workspacetintedframe.h"
#include "ui/design/plaintext.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendel {
namespace {

QToolButton *barButton(const QString &symbol, const QString &tip)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(symbols::icon(symbol, palette::workspacePrimaryTextColor));
    button->setIconSize(QSize(13, 13));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

} // namespace

TranscriptInlineTitle::TranscriptInlineTitle(QString title, bool canEdit, qreal fontSize, Save save, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_canEdit(canEdit)
    , m_save(std::move(save))
{
    setObjectName(QStringLiteral("transcriptInlineTitle"));
    const QFont font = Theme::uiFont(fontSize, QFont::DemiBold);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);

    m_heading = new QLabel;
    m_heading->setFont(font);
    m_heading->setWordWrap(true);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setMaximumHeight(QFontMetrics(font).lineSpacing() * 3);
    m_heading->installEventFilter(this);
    auto *rename = new QAction(localizedText(QStringLiteral("transcript.context.rename"), QStringLiteral("Rename")), m_heading);
    connect(rename, &QAction::triggered, this, &TranscriptInlineTitle::beginEditing);
    m_heading->addAction(rename);
    stack->addWidget(m_heading);

    // The accent at 8 % behind the field and at 50 % around it, in the appearance of the moment.
    m_bar = new WorkspaceTintedFrame(palette::workspaceAccentColor, 20 / 255.0, 128 / 255.0, 8);
    m_bar->setObjectName(QStringLiteral("inlineTitleEditBar"));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_field = new QLineEdit;
    m_field->setFrame(false);
    m_field->setFont(font);
    setClearBackground(m_field);
    m_field->setPlaceholderText(localizedText(QStringLiteral("transcript.rename.name"), QStringLiteral("Transcript title")));
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_progress = new ActivityIndicator(16);
    row->addWidget(m_progress);
    m_saveButton = barButton(QStringLiteral("checkmark"), localizedText(QStringLiteral("common.save"), QStringLiteral("Save")));
    m_cancelButton = barButton(QStringLiteral("xmark"), localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));
    row->addWidget(m_saveButton);
    row->addWidget(m_cancelButton);
    stack->addWidget(m_bar);

    m_errorLabel = plainLabel();
    m_errorLabel->setFont(Theme::uiFont(11));
    m_errorLabel->setWordWrap(true);
    setTextColor(m_errorLabel, QColor(0xFF, 0x3B, 0x30));
    stack->addWidget(m_errorLabel);

    connect(m_field, &QLineEdit::textChanged, this, &TranscriptInlineTitle::refresh);
    connect(m_field, &QLineEdit::returnPressed, this, &TranscriptInlineTitle::commit);
    connect(m_saveButton, &QAbstractButton::clicked, this, &TranscriptInlineTitle::commit);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &TranscriptInlineTitle::discardEditing);
    refresh();
}

void TranscriptInlineTitle::setTitle(const QString &title)
{
    m_title = title;
    refresh();
}

void TranscriptInlineTitle::setCanEdit(bool canEdit)
{
    if (m_canEdit == canEdit)
        return;
    m_canEdit = canEdit;
    if (!canEdit)
        m_editing = false;
    refresh();
}

QString TranscriptInlineTitle::draft() const
{
    return m_field->text();
}

QString TranscriptInlineTitle::trimmedDraft() const
{
    return m_field->text().trimmed();
}

void TranscriptInlineTitle::beginEditing()
{
    if (!m_canEdit)
        return;
    m_field->setText(m_title);
    m_editing = true;
    refresh();
    m_field->setFocus();
}

void TranscriptInlineTitle::commit()
{
    const QString trimmed = trimmedDraft();
    if (!m_canEdit || m_saving || trimmed.isEmpty())
        return;
    m_saving = true;
    m_error.reset();
    refresh();
    performSave(this, m_save, trimmed);
}

QCoro::Task<void> TranscriptInlineTitle::performSave(QPointer<TranscriptInlineTitle> self, Save save, QString trimmed)
{
    // `save` lives in this frame, so the rename completes even when the view goes away meanwhile.
    std::optional<QString> failure;
    try {
        auto saving = save(trimmed);
        co_await std::move(saving);
    } catch (const std::exception &error) {
        if (!isCancellation(error))
            failure = errorText(error);
    }
    if (!self)
        co_return;
    if (failure)
        self->m_error = failure;
    else
        self->m_editing = false;
    self->m_saving = false;
    self->refresh();
}

void TranscriptInlineTitle::cancelEditing()
{
    if (m_saving)
        return;
    discardEditing();
}

void TranscriptInlineTitle::discardEditing()
{
    m_editing = false;
    m_error.reset();
    refresh();
}

void TranscriptInlineTitle::refresh()
{
    m_heading->setText(m_title);
    m_heading->setVisible(!m_editing);
    m_bar->setVisible(m_editing);
    m_bar->setEnabled(!m_saving);
    m_progress->setVisible(m_saving);
    m_saveButton->setVisible(!m_saving);
    m_cancelButton->setVisible(!m_saving);
    m_saveButton->setEnabled(!trimmedDraft().isEmpty());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

bool TranscriptInlineTitle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_heading && event->type() == QEvent::MouseButtonDblClick) {
        beginEditing();
        return true;
    }
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancelEditing();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quendel
