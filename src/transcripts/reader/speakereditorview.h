#pragma once

#include "api/models/speakeredit.h"
#include "transcripts/reader/speakersave.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quendel {

/// The form that renames a speaker or moves this phrase (or all of the speaker's phrases) to another
/// speaker. It hands one `SpeakerEdit` to its save; a save answered with status 202 keeps the edit
/// as pending and offers "Check progress", which sends the same edit again.
class SpeakerEditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int formWidth = 350;

    /// `pending` is the row's unconfirmed edit, which the form starts from when present.
    SpeakerEditorView(const QString &speaker, qsizetype index, const QStringList &speakers,
                      std::optional<SpeakerEdit> pending, SpeakerSave onSave, bool canInspect,
                      QWidget *parent = nullptr);

    QString speaker() const { return m_speaker; }
    /// The edit that Apply or Check progress would send now.
    SpeakerEdit currentEdit() const;
    static bool isSendable(const SpeakerEdit &edit);
    bool isSaving() const { return m_isSaving; }
    const std::optional<SpeakerEdit> &pending() const { return m_pending; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    /// Sends the current edit unless a save runs or it is not sendable.
    void submit();

    // The controls, for the row and for tests.
    QLineEdit *nameField() const { return m_nameField; }
    QPushButton *renameSegment() const { return m_renameSegment; }
    QPushButton *changeSegment() const { return m_changeSegment; }
    QComboBox *destinationPicker() const { return m_destination; }
    QComboBox *scopePicker() const { return m_scope; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *actionButton() const { return m_action; }

Q_SIGNALS:
    void closeRequested();
    void savingChanged(bool saving);
    void inspectRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> save(SpeakerEdit edit);
    void refresh();
    bool isChanging() const;

    QString m_speaker;
    qsizetype m_index;
    QStringList m_speakers;
    SpeakerSave m_onSave;
    std::optional<SpeakerEdit> m_pending;
    bool m_isSaving = false;
    std::optional<QString> m_errorMessage;

    QWidget *m_form = nullptr;
    QPushButton *m_inspect = nullptr;
    QPushButton *m_renameSegment = nullptr;
    QPushButton *m_changeSegment = nullptr;
    QWidget *m_changeGroup = nullptr;
    QWidget *m_renameGroup = nullptr;
    QComboBox *m_destination = nullptr;
    QComboBox *m_scope = nullptr;
    QLineEdit *m_nameField = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_action = nullptr;
};

} // namespace quendel
