/*
 * Runs a rename from the typed text to the end of an asynchronous save. Each edit updates whether
 * Save is enabled; `save` then trims and compares the name, marks the dialog as saving and starts
 * `runSave`. That coroutine awaits the caller's action and either closes the sheet or shows the
 * error. The saving flag locks out a second save and a cancel in between.
 */
#include "transcripts/librarypanel/renametextsheet.h"

#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/librarypanel/renamenamefield.h"

#include <QPointer>

namespace quendel {

// The base gets the callbacks before this class's members exist, which works because they run only
// on later user actions.
RenameTextSheet::RenameTextSheet(QWidget *parent, const QString &title, const QString &fieldLabel,
                                 const QString &originalName, SaveAction onSave)
    : RenameDialog(parent, title,
                   localizedText(QStringLiteral("rename.subtitle"), QStringLiteral("Keep it short and recognizable")),
                   new RenameNameField(fieldLabel, originalName),
                   localizedText(QStringLiteral("common.save"), QStringLiteral("Save")), [this] { cancel(); },
                   [this] { save(); })
    , m_originalName(originalName)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("renameTextSheet"));
    // The cast holds because the constructor itself passed a `RenameNameField` as the content.
    m_field = static_cast<RenameNameField *>(content());
    connect(m_field->lineEdit(), &QLineEdit::textChanged, this, [this] { setCanSave(canSaveName()); });
    setCanSave(canSaveName());
}

QString RenameTextSheet::name() const
{
    return m_field->lineEdit()->text();
}

bool RenameTextSheet::canSaveName() const
{
    return !name().trimmed().isEmpty();
}

void RenameTextSheet::save()
{
    if (isSaving() || !canSaveName())
        return;
    const QString newName = name().trimmed();
    // Compares after trimming: with the original "Standup", typing " Standup " closes the sheet
    // without calling the action.
    if (newName == m_originalName) {
        dismiss();
        return;
    }
    // Must precede `runSave`: a `QCoro` task starts at once and may finish before it returns, and
    // setting the flag afterwards would leave the sheet locked.
    setSaving(true);
    setErrorMessage(std::nullopt);
    QCoro::connect(runSave(newName), this, [] {});
}

void RenameTextSheet::cancel()
{
    if (!isSaving())
        dismiss();
}

// Takes the name by value, since the coroutine outlives the local string in `save`.
QCoro::Task<void> RenameTextSheet::runSave(QString newName)
{
    QPointer<RenameTextSheet> self(this);
    std::optional<QString> failure;
    try {
        auto task = m_onSave(newName);
        co_await std::move(task);
    } catch (const std::exception &error) {
        // A cancellation leaves `failure` empty and so takes the same path as success.
        if (!isCancellation(error))
            failure = errorText(error);
    }
    // The sheet may have been deleted during the wait; up to here only locals are touched, and
    // members may be used only after this check.
    if (!self)
        co_return;
    // Comes before the focus call below, because a disabled line edit cannot take the focus.
    setSaving(false);
    if (failure) {
        setErrorMessage(failure);
        m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    dismiss();
}

} // namespace quendel
