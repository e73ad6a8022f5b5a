/*
 * Builds the speaker form and runs its save. The controls are read into one edit, and each change
 * to them leads to a refresh that derives visibility, texts and enablement from the current state.
 * Submitting marks the form as saving and starts a coroutine, which awaits the save callback,
 * records an error or a pending edit, and only then ends the saving state. While an edit is
 * pending the controls are locked, and that same edit is what the action button sends.
 */
#include "transcripts/reader/speakereditorview.h"

#include "api/apierror.h"
#include "core/localizedtext.h"
#include "ui/design/activityindicator.h"
#include "ui/design/symbols.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendel {

namespace {

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Theme::uiFont(11));
    return label;
}

} // namespace

// A pending edit takes precedence over the given speaker and index, so the form describes the edit
// that awaits confirmation. A pending edit without an utterance index falls back to the given
// index.
SpeakerEditorView::SpeakerEditorView(const QString &speaker, qsizetype index, const QStringList &speakers,
                                     std::optional<SpeakerEdit> pending, SpeakerSave onSave, bool canInspect,
                                     QWidget *parent)
    : QWidget(parent)
    , m_speaker(pending ? pending->speaker : speaker)
    , m_index(pending && pending->utteranceIndex ? *pending->utteranceIndex : index)
    , m_onSave(std::move(onSave))
    , m_pending(pending)
{
    // The speaker is left out of its own destinations regardless of case: for "Anna", the list
    // Anna, anna, Ben leaves only Ben.
    for (const QString &name : speakers) {
        if (name.toLower() != m_speaker.toLower())
            m_speakers.append(name);
    }
    // The kind of a pending edit is inferred: a new name that exactly matches a listed speaker
    // opens the form as a change, any other name as a rename.
    const bool changing = pending && speakers.contains(pending->newSpeaker);

    setFixedWidth(formWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    // The form follows its size hint, so it shrinks or grows when refresh swaps the two groups or
    // shows the error and progress lines.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *title = plainLabel(m_speaker, this);
    title->setFont(Theme::uiFont(15, QFont::DemiBold));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->setFixedWidth(formWidth - 32);
    layout->addWidget(title);

    if (canInspect) {
        m_inspect = new QPushButton(symbols::icon(QStringLiteral("text.bubble"), palette::workspaceAccentColor),
                                    localizedText(QStringLiteral("transcript.speaker.statements"),
                                                  QStringLiteral("Show speaker statements")),
                                    this);
        m_inspect->setFlat(true);
        m_inspect->setCursor(Qt::PointingHandCursor);
        connect(m_inspect, &QPushButton::clicked, this, &SpeakerEditorView::inspectRequested);
        layout->addWidget(m_inspect, 0, Qt::AlignLeft);
    }

    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    form->addWidget(new QLabel(localizedText(QStringLiteral("transcript.speaker.action"), QStringLiteral("Action")), m_form));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_renameSegment = new QPushButton(localizedText(QStringLiteral("transcript.context.rename"), QStringLiteral("Rename")), m_form);
    m_changeSegment = new QPushButton(localizedText(QStringLiteral("transcript.speaker.change"), QStringLiteral("Change speaker")), m_form);
    auto *group = new QButtonGroup(this);
    for (QPushButton *segment : {m_renameSegment, m_changeSegment}) {
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        group->addButton(segment);
        segments->addWidget(segment);
    }
    group->setExclusive(true);
    (changing ? m_changeSegment : m_renameSegment)->setChecked(true);
    // Without another speaker there is nothing to assign to.
    m_changeSegment->setEnabled(!m_speakers.isEmpty());
    form->addLayout(segments);

    m_changeGroup = new QWidget(m_form);
    auto *change = new QVBoxLayout(m_changeGroup);
    change->setContentsMargins(0, 0, 0, 0);
    const QString assignTo = localizedText(QStringLiteral("transcript.speaker.assign_to"), QStringLiteral("Assign to"));
    auto *assignLabel = new QLabel(assignTo, m_changeGroup);
    change->addWidget(assignLabel);
    m_destination = new QComboBox(m_changeGroup);
    // The name for every reader; on Linux a combo box's accessible name is its value, its label the buddy.
    m_destination->setAccessibleName(assignTo);
    assignLabel->setBuddy(m_destination);
    // The placeholder carries an empty string as its data, which isSendable rejects, so Apply
    // stays disabled until a real speaker is chosen.
    m_destination->addItem(localizedText(QStringLiteral("transcript.speaker.choose"), QStringLiteral("Choose a speaker")), QString());
    for (const QString &name : m_speakers)
        m_destination->addItem(name, name);
    if (pending) {
        // findData returns -1 for a name that is not a destination, such as the new name of a
        // pending rename; the max then selects the placeholder at 0.
        const int at = m_destination->findData(pending->newSpeaker);
        m_destination->setCurrentIndex(std::max(at, 0));
    }
    change->addWidget(m_destination);
    const QString applyTo = localizedText(QStringLiteral("transcript.speaker.apply_to"), QStringLiteral("Apply to"));
    auto *applyLabel = new QLabel(applyTo, m_changeGroup);
    change->addWidget(applyLabel);
    m_scope = new QComboBox(m_changeGroup);
    m_scope->setAccessibleName(applyTo);
    applyLabel->setBuddy(m_scope);
    m_scope->addItem(localizedText(QStringLiteral("transcript.speaker.this_phrase"), QStringLiteral("This phrase")), false);
    m_scope->addItem(localizedText(QStringLiteral("transcript.speaker.all_phrases"), QStringLiteral("All phrases from %1"), {m_speaker}), true);
    // A pending edit without an utterance index applies to all phrases, which is item 1.
    m_scope->setCurrentIndex(pending && !pending->utteranceIndex ? 1 : 0);
    change->addWidget(m_scope);
    form->addWidget(m_changeGroup);

    m_renameGroup = new QWidget(m_form);
    auto *rename = new QVBoxLayout(m_renameGroup);
    rename->setContentsMargins(0, 0, 0, 0);
    m_nameField = new QLineEdit(pending ? pending->newSpeaker : m_speaker, m_renameGroup);
    m_nameField->setPlaceholderText(localizedText(QStringLiteral("transcript.speaker.name"), QStringLiteral("Speaker name")));
    rename->addWidget(m_nameField);
    auto *help = captionLabel(localizedText(QStringLiteral("transcript.speaker.rename_help"),
                                            QStringLiteral("Updates every occurrence of %1 in this recording."), {m_speaker}),
                              m_renameGroup);
    setTextColor(help, palette::workspaceSecondaryTextColor);
    rename->addWidget(help);
    form->addWidget(m_renameGroup);
    layout->addWidget(m_form);

    m_progress = new QWidget(this);
    auto *progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(new ActivityIndicator(14, m_progress));
    progress->addWidget(new QLabel(localizedText(QStringLiteral("transcript.speaker.saving"), QStringLiteral("Saving speaker…")), m_progress), 1);
    layout->addWidget(m_progress);

    m_error = captionLabel(QString(), this);
    setTextColor(m_error, QColor(0xD8, 0x3C, 0x48));
    m_error->setFixedWidth(formWidth - 32);
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), this);
    m_cancel->setAutoDefault(false);
    m_action = new QPushButton(this);
    m_action->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    layout->addLayout(buttons);

    // The signals are connected last: filling the combo boxes already changes their index, and
    // refresh would then touch controls that do not exist yet.
    connect(m_cancel, &QPushButton::clicked, this, &SpeakerEditorView::closeRequested);
    connect(m_action, &QPushButton::clicked, this, &SpeakerEditorView::submit);
    connect(m_nameField, &QLineEdit::returnPressed, this, &SpeakerEditorView::submit);
    connect(m_nameField, &QLineEdit::textChanged, this, &SpeakerEditorView::refresh);
    connect(group, &QButtonGroup::buttonToggled, this, &SpeakerEditorView::refresh);
    connect(m_destination, &QComboBox::currentIndexChanged, this, &SpeakerEditorView::refresh);
    connect(m_scope, &QComboBox::currentIndexChanged, this, &SpeakerEditorView::refresh);
    refresh();
}

bool SpeakerEditorView::isChanging() const
{
    return m_changeSegment->isChecked();
}

// Returns the pending edit untouched if there is one, so that a repeat sends exactly what was sent
// before. Otherwise it reads the controls of the checked segment. For Anna at index 7, changing
// this phrase to Ben gives {Anna, Ben, 7}, while renaming her to Bea gives {Anna, Bea, no index};
// a missing index stands for all of the speaker's phrases.
SpeakerEdit SpeakerEditorView::currentEdit() const
{
    if (m_pending)
        return *m_pending;
    const bool changing = isChanging();
    const QString text = (changing ? m_destination->currentData().toString() : m_nameField->text()).trimmed();
    const bool allPhrases = m_scope->currentData().toBool();
    return {m_speaker, text, changing && !allPhrases ? std::optional<qint64>(m_index) : std::nullopt};
}

// The comparison is case-sensitive, so correcting "anna" to "Anna" can be sent while an unchanged
// name cannot.
bool SpeakerEditorView::isSendable(const SpeakerEdit &edit)
{
    return !edit.newSpeaker.isEmpty() && edit.newSpeaker != edit.speaker;
}

void SpeakerEditorView::submit()
{
    const SpeakerEdit edit = currentEdit();
    // Enter in the name field can arrive twice, through returnPressed and through keyPressEvent;
    // while the first save runs, the flag turns the second away.
    if (m_isSaving || !isSendable(edit))
        return;
    // The flag and the signal come before the save starts, so the popover already refuses to close
    // when the callback runs.
    m_isSaving = true;
    Q_EMIT savingChanged(true);
    m_errorMessage.reset();
    refresh();
    QCoro::connect(save(edit), this, [] {});
}

// Collects the outcome in locals and applies it only after the await, because the view may be
// destroyed while the save is suspended. The edit is taken by value and lives in the coroutine
// frame, independent of later changes to the form.
QCoro::Task<void> SpeakerEditorView::save(SpeakerEdit edit)
{
    QPointer<SpeakerEditorView> self(this);
    bool closed = false;
    std::optional<QString> message;
    // The outer optional says whether the pending edit changes at all, the inner one holds its new
    // value. A server error with status 202 stores the edit, any other server error clears it, and
    // every other outcome leaves m_pending as it was.
    std::optional<std::optional<SpeakerEdit>> newPending;
    try {
        // A form without a save callback takes the cancellation path and closes without a message.
        if (!m_onSave)
            throw CancellationError();
        co_await m_onSave(edit);
        closed = true;
    } catch (const APIError &error) {
        if (error.isServerError())
            newPending = error.statusCode() == 202 ? std::optional<SpeakerEdit>(edit) : std::nullopt;
        message = error.text();
    } catch (const std::exception &error) {
        if (isCancellation(error))
            closed = true;
        else
            message = errorText(error);
    }
    // Members may be touched after the await only once this guard has shown that the view still
    // exists.
    if (!self)
        co_return;
    if (newPending)
        m_pending = *newPending;
    if (message)
        m_errorMessage = message;
    m_isSaving = false;
    refresh();
    // The popover refuses to close while saving, so it hears of the end first.
    Q_EMIT savingChanged(false);
    // A receiver of savingChanged may have destroyed the view, so the guard is read once more
    // before the last signal.
    if (self && closed)
        Q_EMIT closeRequested();
}

// Sets every state-dependent control from the members alone, so it can be called again at any
// time. Code that changes m_isSaving, m_pending or m_errorMessage must call it afterwards, or the
// form shows the old state.
void SpeakerEditorView::refresh()
{
    const bool changing = isChanging();
    m_changeGroup->setVisible(changing);
    m_renameGroup->setVisible(!changing);
    // A pending edit locks the inputs but not the action button, which then reads "Check
    // progress".
    m_form->setEnabled(!m_isSaving && !m_pending);
    if (m_inspect)
        m_inspect->setEnabled(!m_isSaving);
    m_progress->setVisible(m_isSaving);
    m_error->setVisible(m_errorMessage.has_value());
    m_error->setText(m_errorMessage.value_or(QString()));
    m_cancel->setEnabled(!m_isSaving);
    m_action->setText(m_pending ? localizedText(QStringLiteral("transcript.speaker.check_progress"), QStringLiteral("Check progress"))
                                : localizedText(QStringLiteral("transcript.speaker.apply"), QStringLiteral("Apply")));
    m_action->setEnabled(!m_isSaving && isSendable(currentEdit()));
}

// Enter submits from wherever the focused child passes the key on. Escape asks to close only while
// no save runs; during a save it goes to the base class instead.
void SpeakerEditorView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_isSaving) {
        Q_EMIT closeRequested();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quendel
