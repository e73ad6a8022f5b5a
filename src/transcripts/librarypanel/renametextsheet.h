#pragma once

#include "transcripts/librarypanel/renamedialog.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace quendel {

class RenameNameField;

/// The sheet that gives something a new name: the rename dialog with one name field holding
/// `originalName`. Saving trims the name, closes without saving when it equals `originalName`,
/// else runs `onSave` with it: success or a cancellation closes the sheet; any other error shows
/// its text and leaves the typed name editable. A name of only blanks cannot be saved.
class RenameTextSheet : public RenameDialog {
    Q_OBJECT
public:
    using SaveAction = std::function<QCoro::Task<void>(QString)>;

    RenameTextSheet(QWidget *parent, const QString &title, const QString &fieldLabel, const QString &originalName,
                    SaveAction onSave);

    RenameNameField *nameField() const { return m_field; }
    QString name() const;
    /// The trimmed name is not empty.
    bool canSaveName() const;

    void save();
    void cancel();

private:
    QCoro::Task<void> runSave(QString name);

    QString m_originalName;
    SaveAction m_onSave;
    RenameNameField *m_field = nullptr;
};

} // namespace quendel
