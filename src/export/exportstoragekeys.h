#pragma once

#include <QString>

namespace quendel {

class APIClient;
struct ExportSelection;
struct UserProfile;

// The settings keys under which exports under way are kept, per account and workspace. A "/" or
// "\" in a variable part (an account key can be an e-mail address) would make QSettings read a
// group or an escape, so those two are written as "%2F" and "%5C"; every other character stays.

/// "quendel.export.resume." + account + "." + workspace: the selection offered again at start-up.
QString exportResumeKey(const QString &accountKey, const QString &workspaceKey);
/// "quendel.export." + account + "." + workspace + "." + transcript + "." + content type + "." +
/// language: the export under way for that selection, whatever its destination.
QString exportPendingKey(const QString &accountKey, const QString &workspaceKey, const ExportSelection &selection);

/// The account part of the keys: the profile's uuid, else its e-mail address.
QString exportAccountKey(const UserProfile &user);
/// The workspace part of the keys: the selected team workspace's UUID, else "personal" (also
/// without a workspace context).
QString exportWorkspaceKey(const APIClient &apiClient);

} // namespace quendel
