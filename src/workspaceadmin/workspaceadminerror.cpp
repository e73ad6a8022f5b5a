/*
 * Maps each refusal case to its English sentence, which localizationKey() also returns as the key,
 * so rewording a sentence changes its key too.
 */
#include "workspaceadmin/workspaceadminerror.h"

namespace quendel {

QString WorkspaceAdminError::defaultText() const
{
    switch (m_case) {
    case Case::Recording:
        return QStringLiteral("Send or discard your current recording before changing workspaces.");
    case Case::InvalidLink:
        return QStringLiteral("Paste the complete Quendel invitation link from your email.");
    case Case::Unavailable:
        return QStringLiteral("This workspace is no longer available. Refresh your workspaces.");
    case Case::InvitationSaved:
        return QStringLiteral("The invitation was saved, but email delivery failed. Use Resend in the invitations list.");
    }
    // A new case without a sentence of its own would end here with a null string.
    return {};
}

} // namespace quendel
