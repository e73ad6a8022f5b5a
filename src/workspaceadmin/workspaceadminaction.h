#pragma once

#include "api/apirequest.h"
#include "workspaceadmin/workspaceadminjson.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUuid>
#include <optional>

namespace quendel {

/// One field of an administration action: a line of text, or a picker when it has choices.
struct WorkspaceAdminField {
    /// The body key its value is sent under; unique within the action.
    QString id;
    QString title;
    /// The initial text, or the value of the initially chosen choice.
    QString value;
    /// (value, label) pairs; empty for a text field.
    QList<QPair<QString, QString>> choices;
    bool required = false;
    /// The most user-perceived characters the trimmed text may have.
    std::optional<int> maxLength;
};

/// One change of the administration, built by a page and edited in the action form: the request
/// (method, path, fixed body), the fields, and how the form looks.
struct WorkspaceAdminAction {
    QUuid id = QUuid::createUuid();
    QString title;
    QString message;
    QByteArray method;
    /// Relative to the API base; every identifier in it inserted with `pathSegment`.
    QString path;
    QList<WorkspaceAdminField> fields;
    WorkspaceAdminBody body;
    /// The identifier the user must type before the action can be submitted.
    std::optional<QString> confirmation;
    bool destructive = false;
    /// Sent for the account's personal workspace instead of the page's workspace.
    bool personal = false;
    /// Changes which organizations someone belongs to: refused while a recording runs.
    bool destinationChanges = false;
    QString submitTitle = QStringLiteral("Save");
};

/// The field texts of a form, by field id.
using WorkspaceAdminValues = QMap<QString, QString>;

/// A change sent to the service: `body` as JSON (also "{}" when empty, also for a DELETE), one retry
/// after a refreshed token, and `workspace` as the workspace header when given and not empty.
APIRequest workspaceAdminRequest(QByteArray method, QString path, const WorkspaceAdminBody &body,
                                 std::optional<QString> workspace = std::nullopt);

namespace workspaceadminform {

/// User-perceived characters (grapheme clusters) of `text`.
int characterCount(const QString &text);
/// True when `field`'s trimmed text is longer than its maximum.
bool exceedsMaxLength(const WorkspaceAdminField &field, const QString &text);
/// "Use N characters or fewer."
QString maxLengthWarning(int maxLength);
/// Required fields filled, lengths kept, and the confirmation typed (letter case ignored, nothing trimmed).
bool canSubmit(const WorkspaceAdminAction &action, const WorkspaceAdminValues &values, const QString &confirmation);
/// The fixed body with every field's trimmed value laid over it ("__inherit__" null, "__on__" true,
/// "__off__" false, empty null, else the text), then the typed confirmation as typed.
WorkspaceAdminBody requestBody(const WorkspaceAdminAction &action, const WorkspaceAdminValues &values,
                               const QString &confirmation);

} // namespace workspaceadminform

} // namespace quendel
