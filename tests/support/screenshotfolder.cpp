#include "screenshotfolder.h"

#include <QDir>

namespace quendel::test {

QString screenshotFolder()
{
    const QString folder =
        qEnvironmentVariable("QUENDEL_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/quendel-screenshots"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace quendel::test
