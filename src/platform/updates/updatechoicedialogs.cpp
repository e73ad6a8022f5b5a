#include "platform/updates/updatechoicedialogs.h"

#include "core/localizedtext.h"

#include <QPushButton>

namespace quendel {

UpdateChoiceDialogs::~UpdateChoiceDialogs()
{
    delete m_window;
}

QMessageBox *UpdateChoiceDialogs::makeWindow(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // A newer question replaces an older window; its reply, if any, answers dismiss.
    if (m_window)
        m_window->reject();
    // The version comes from the feed: shown as written, never as HTML.
    auto *window = new QMessageBox(icon, title, QString());
    window->setTextFormat(Qt::PlainText);
    window->setText(text);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_window = window;
    return window;
}

void UpdateChoiceDialogs::presentUpdate(const AppcastItem &item, const UpdateState &state, bool canInstall,
                                        std::function<void(UserChoice)> reply)
{
    const QString version = item.displayVersion();
    const bool ready = state.stage != UpdateStage::NotDownloaded;
    QString text;
    if (!canInstall)
        text = localizedText(QStringLiteral("updater.dialog.manual_install"),
                             QStringLiteral("Quendel %1 is available. This copy of Quendel cannot replace itself: "
                                            "update it with the tool you installed it with."),
                             {version});
    else if (ready)
        text = localizedText(QStringLiteral("updater.dialog.ready"),
                             QStringLiteral("Quendel %1 has been downloaded and is ready to install."), {version});
    else
        text = localizedText(QStringLiteral("updater.dialog.available"),
                             QStringLiteral("Quendel %1 is available. Would you like to install it now?"), {version});
    auto *window = makeWindow(QMessageBox::Information,
                              localizedText(QStringLiteral("updater.dialog.title"), QStringLiteral("Software Update")), text);

    auto answered = std::make_shared<bool>(false);
    auto answer = [reply = std::move(reply), answered](UserChoice choice) {
        if (*answered)
            return;
        *answered = true;
        reply(choice);
    };
    if (canInstall) {
        auto *install = window->addButton(
            localizedText(QStringLiteral("updater.dialog.install"), QStringLiteral("Install and Restart")),
            QMessageBox::AcceptRole);
        auto *later = window->addButton(
            localizedText(QStringLiteral("updater.dialog.later"), QStringLiteral("Remind Me Later")), QMessageBox::RejectRole);
        auto *skip = window->addButton(
            localizedText(QStringLiteral("updater.dialog.skip"), QStringLiteral("Skip This Version")),
            QMessageBox::DestructiveRole);
        window->setDefaultButton(install);
        window->setEscapeButton(later);
        QObject::connect(install, &QPushButton::clicked, window, [answer] { answer(UserChoice::Install); });
        QObject::connect(skip, &QPushButton::clicked, window, [answer] { answer(UserChoice::Skip); });
    } else {
        window->addButton(QMessageBox::Ok);
    }
    QObject::connect(window, &QObject::destroyed, [answer] { answer(UserChoice::Dismiss); });
    window->open();
}

void UpdateChoiceDialogs::presentUpToDate(const QString &installedVersion)
{
    auto *window = makeWindow(
        QMessageBox::Information, localizedText(QStringLiteral("updater.dialog.title"), QStringLiteral("Software Update")),
        localizedText(QStringLiteral("updater.dialog.up_to_date"),
                      QStringLiteral("You're up to date: Quendel %1 is the newest version."), {installedVersion}));
    window->addButton(QMessageBox::Ok);
    window->open();
}

void UpdateChoiceDialogs::presentError(const QString &message)
{
    auto *window = makeWindow(
        QMessageBox::Warning, localizedText(QStringLiteral("updater.dialog.error_title"), QStringLiteral("Update Failed")),
        message);
    window->addButton(QMessageBox::Ok);
    window->open();
}

void UpdateChoiceDialogs::presentWithoutUpdater(const QString &reason)
{
    auto *window = makeWindow(
        QMessageBox::Information, localizedText(QStringLiteral("updater.dialog.title"), QStringLiteral("Software Update")),
        reason);
    window->setObjectName(QStringLiteral("withoutUpdaterDialog"));
    window->addButton(QMessageBox::Ok);
    window->open();
}

} // namespace quendel
