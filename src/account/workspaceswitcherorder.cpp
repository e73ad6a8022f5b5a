#include "account/workspaceswitcherorder.h"

#include <QCollator>
#include <algorithm>

namespace quendel {

namespace {

QCollator fileNameCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

} // namespace

bool workspaceSwitcherOrder(const QuendelWorkspace &a, const QuendelWorkspace &b)
{
    const bool aPersonal = a.type == WorkspaceKind::Personal;
    if (a.type != b.type)
        return aPersonal;
    static const QCollator collator = fileNameCollator();
    const int names = collator.compare(a.displayName(), b.displayName());
    if (names != 0)
        return names < 0;
    return a.uuid != b.uuid && a.uuid < b.uuid;
}

void sortWorkspacesInPlace(QList<QuendelWorkspace> &workspaces)
{
    std::stable_sort(workspaces.begin(), workspaces.end(), workspaceSwitcherOrder);
}

int workspaceSwitcherPopoverHeight(qsizetype count)
{
    const qint64 wanted = qint64(count) * 38 + 102;
    return int(std::min<qint64>(360, std::max<qint64>(104, wanted)));
}

} // namespace quendel
