#include "transcripts/library/renameerror.h"

namespace quendel {

RenameError::RenameError(int code, QString key, QString text)
    : m_code(code), m_key(std::move(key)), m_text(std::move(text))
{
}

RenameError RenameError::editDenied()
{
    return RenameError(403, QStringLiteral("workspace.permission.edit_denied"),
                       QStringLiteral("Your workspace role cannot edit this transcript."));
}

RenameError RenameError::emptyHeadline()
{
    return RenameError(400, QStringLiteral("transcript.rename.empty_headline"), QStringLiteral("Headline cannot be empty."));
}

QString RenameError::domain()
{
    return QStringLiteral("Quendel.Rename");
}

} // namespace quendel
