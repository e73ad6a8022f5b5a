#pragma once

#include "core/error.h"

namespace quendel {

/// A refusal of the workspace administration: a running recording, a broken invitation link, a
/// workspace that is no longer available, or an invitation saved whose e-mail was not delivered.
class WorkspaceAdminError : public Error {
public:
    enum class Case { Recording, InvalidLink, Unavailable, InvitationSaved };

    explicit WorkspaceAdminError(Case errorCase) : m_case(errorCase) {}
    static WorkspaceAdminError recording() { return WorkspaceAdminError(Case::Recording); }
    static WorkspaceAdminError invalidLink() { return WorkspaceAdminError(Case::InvalidLink); }
    static WorkspaceAdminError unavailable() { return WorkspaceAdminError(Case::Unavailable); }
    static WorkspaceAdminError invitationSaved() { return WorkspaceAdminError(Case::InvitationSaved); }

    Case errorCase() const { return m_case; }
    QString localizationKey() const override { return defaultText(); }
    QString defaultText() const override;

    bool operator==(const WorkspaceAdminError &other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

} // namespace quendel
