#pragma once

#include "api/models/settingsoauthprovider.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QPushButton;

namespace quendel {

class ActivityIndicator;
class SettingsConnectionState;
class SettingsViewModel;

/// The connections pane's form: the sign-in methods with their linked state, an "Unlink" that asks
/// `requestUnlink` for a confirmation, and "Link" and "Open web settings", which hand the web
/// settings page to `openWebSettings`. Rows follow the model in place.
class SettingsConnectionsPane : public QWidget {
    Q_OBJECT
public:
    SettingsConnectionsPane(SettingsViewModel &model, std::function<void(SettingsOAuthProvider)> requestUnlink,
                            std::function<void()> openWebSettings, QWidget *parent = nullptr);

    /// "Unlink" of a provider (named "settingsUnlink_<provider>"), hidden while it is not linked.
    QPushButton *unlinkButton(SettingsOAuthProvider provider) const { return m_rows.value(provider).unlink; }
    /// "Link" of a provider (named "settingsLink_<provider>"), hidden while it is linked.
    QPushButton *linkButton(SettingsOAuthProvider provider) const { return m_rows.value(provider).link; }
    bool isUnlinkSpinnerShown(SettingsOAuthProvider provider) const;
    QPushButton *openWebSettingsButton() const { return m_webSettingsButton; }

private:
    struct Row {
        SettingsConnectionState *linkedState = nullptr;
        SettingsConnectionState *notLinkedState = nullptr;
        QPushButton *unlink = nullptr;
        ActivityIndicator *spinner = nullptr;
        QWidget *unlinkLabel = nullptr;
        QPushButton *link = nullptr;
    };

    QWidget *makeAccessory(SettingsOAuthProvider provider);
    void showState();

    SettingsViewModel &m_model;
    std::function<void(SettingsOAuthProvider)> m_requestUnlink;
    std::function<void()> m_openWebSettings;
    QHash<SettingsOAuthProvider, Row> m_rows;
    QPushButton *m_webSettingsButton = nullptr;
};

} // namespace quendel
