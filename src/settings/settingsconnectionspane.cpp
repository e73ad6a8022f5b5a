/*
 * Lists the sign-in methods with controls to link or unlink each, and offers a button for the web
 * settings. The constructor builds every control once and `makeAccessory` records those of each
 * provider in `m_rows`; from then on `showState` only shows, hides and enables them from the
 * model. Clicks change nothing here: they go out through the two callbacks, and the result comes
 * back as a model signal.
 */
#include "settings/settingsconnectionspane.h"

#include "core/localizedtext.h"
#include "settings/settingscompactlistrow.h"
#include "settings/settingsconnectionstate.h"
#include "settings/settingsfonts.h"
#include "settings/settingshelptext.h"
#include "settings/settingssection.h"
#include "settings/settingsviewmodel.h"
#include "ui/design/activityindicator.h"
#include "ui/design/palette.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendel {

namespace {

QString providerSymbol(SettingsOAuthProvider provider)
{
    switch (provider) {
    case SettingsOAuthProvider::Google: return QStringLiteral("g.circle");
    case SettingsOAuthProvider::Apple: return QStringLiteral("apple.logo");
    case SettingsOAuthProvider::Telegram: return QStringLiteral("paperplane");
    }
    // Reached only by a value outside the enumerators; the empty name also satisfies the compiler
    // that every path returns.
    return {};
}

} // namespace

// Both callbacks are called on a click without a test for emptiness, so they must hold a target:
// calling an empty `std::function` throws.
SettingsConnectionsPane::SettingsConnectionsPane(SettingsViewModel &model,
                                                 std::function<void(SettingsOAuthProvider)> requestUnlink,
                                                 std::function<void()> openWebSettings, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_requestUnlink(std::move(requestUnlink))
    , m_openWebSettings(std::move(openWebSettings))
{
    auto *methods = new QWidget(this);
    auto *methodsLayout = new QVBoxLayout(methods);
    methodsLayout->setContentsMargins(0, 0, 0, 0);
    methodsLayout->setSpacing(0);
    // This loop also fills `m_rows` through `makeAccessory`, so it has to run before the first
    // `showState`.
    for (SettingsOAuthProvider provider : allSettingsOAuthProviders())
        methodsLayout->addWidget(new SettingsCompactListRow(settingsOAuthProviderTitle(provider), std::nullopt,
                                                            providerSymbol(provider), makeAccessory(provider)));

    auto *web = new QWidget(this);
    auto *webLayout = new QVBoxLayout(web);
    webLayout->setContentsMargins(0, 4, 0, 4);
    webLayout->addWidget(new SettingsHelpText(localizedText(
        QStringLiteral("settings.web.help"), QStringLiteral("Use the web app to add providers or manage advanced connection flows."))));
    m_webSettingsButton = new QPushButton(localizedText(QStringLiteral("settings.web.open"), QStringLiteral("Open web settings")), web);
    m_webSettingsButton->setObjectName(QStringLiteral("settingsOpenWebSettings"));
    m_webSettingsButton->setIcon(symbols::icon(QStringLiteral("arrow.up.right.square"), palette::workspaceAccentColor));
    connect(m_webSettingsButton, &QPushButton::clicked, this, [this] { m_openWebSettings(); });
    webLayout->addWidget(m_webSettingsButton, 0, Qt::AlignLeading);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsSection(
        localizedText(QStringLiteral("settings.section.sign_in_methods"), QStringLiteral("Sign-in Methods")), methods));
    layout->addWidget(
        new SettingsSection(localizedText(QStringLiteral("settings.section.web_settings"), QStringLiteral("Web Settings")), web));

    // The two signals share one slot because each row combines both facts: whether the provider is
    // linked and whether its unlinking is running.
    connect(&m_model, &SettingsViewModel::settingsChanged, this, &SettingsConnectionsPane::showState);
    connect(&m_model, &SettingsViewModel::unlinkingProviderChanged, this, &SettingsConnectionsPane::showState);
    showState();
}

bool SettingsConnectionsPane::isUnlinkSpinnerShown(SettingsOAuthProvider provider) const
{
    // A provider without a row yields a default `Row` with null pointers, hence the null test
    // below.
    const Row row = m_rows.value(provider);
    // `isHidden` looks at the spinner's own state, so the answer holds even while the pane is not
    // on screen, where `isVisible` would be false.
    return row.spinner && !row.spinner->isHidden();
}

QWidget *SettingsConnectionsPane::makeAccessory(SettingsOAuthProvider provider)
{
    const QString raw = settingsOAuthProviderRawValue(provider);
    // Made without a parent; the `SettingsCompactListRow` it is passed to adopts it.
    auto *accessory = new QWidget;
    auto *layout = new QHBoxLayout(accessory);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    Row row;
    // Both badges are created up front and `showState` shows exactly one of them, so a change of
    // state needs no rebuilding.
    row.linkedState = new SettingsConnectionState(
        localizedText(QStringLiteral("settings.connection.linked"), QStringLiteral("Linked")), true, accessory);
    row.notLinkedState = new SettingsConnectionState(
        localizedText(QStringLiteral("settings.connection.not_linked"), QStringLiteral("Not linked")), false, accessory);

    // The button has no text of its own. A spinner and a label sit in a layout inside it, so that
    // one can take the other's place while the unlinking runs.
    row.unlink = new QPushButton(accessory);
    row.unlink->setObjectName(QStringLiteral("settingsUnlink_") + raw);
    // With no button text to fall back on, assistive technology needs this name; the visible label
    // below reuses it.
    row.unlink->setAccessibleName(localizedText(QStringLiteral("settings.connection.unlink"), QStringLiteral("Unlink")));
    auto *unlinkLayout = new QHBoxLayout(row.unlink);
    unlinkLayout->setContentsMargins(10, 0, 10, 0);
    row.spinner = new ActivityIndicator(10, row.unlink);
    unlinkLayout->addWidget(row.spinner, 0, Qt::AlignCenter);
    auto *unlinkLabel = new QLabel(row.unlink->accessibleName(), row.unlink);
    // Lets a click on the word pass through to the button beneath.
    unlinkLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    unlinkLabel->setFont(settingsfonts::system13());
    QPalette destructive = unlinkLabel->palette();
    destructive.setColor(QPalette::WindowText, QColor(0xFF, 0x3B, 0x30));
    unlinkLabel->setPalette(destructive);
    unlinkLayout->addWidget(unlinkLabel, 0, Qt::AlignCenter);
    row.unlinkLabel = unlinkLabel;
    // A `QPushButton` works out its size from its own text and icon, not from a layout placed in
    // it, so the room is taken from the layout. It is measured before `showState` first hides the
    // spinner or the label. A layout 60 pixels wide gives a minimum of 68 by 26.
    row.unlink->setMinimumSize(unlinkLayout->sizeHint().width() + 8, 26);
    // Only asks for the unlinking; the row stays as it is until the model reports a change.
    connect(row.unlink, &QPushButton::clicked, this, [this, provider] { m_requestUnlink(provider); });

    row.link = new QPushButton(localizedText(QStringLiteral("settings.connection.link"), QStringLiteral("Link")), accessory);
    row.link->setObjectName(QStringLiteral("settingsLink_") + raw);
    row.link->setFlat(true);
    // Linking takes no provider along: the button of every row opens the same web settings.
    connect(row.link, &QPushButton::clicked, this, [this] { m_openWebSettings(); });

    layout->addWidget(row.linkedState);
    layout->addWidget(row.notLinkedState);
    layout->addWidget(row.unlink);
    layout->addWidget(row.link);
    // The hash stores a copy of the row, so all its pointers must be set by now.
    m_rows.insert(provider, row);
    return accessory;
}

void SettingsConnectionsPane::showState()
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        // An absent answer from the model counts as not linked, so the row then offers "Link"
        // rather than "Unlink".
        const bool linked = m_model.isLinked(it.key()).value_or(false);
        const bool unlinking = m_model.unlinkingProvider() == it.key();
        const Row &row = it.value();
        row.linkedState->setVisible(linked);
        row.notLinkedState->setVisible(!linked);
        row.unlink->setVisible(linked);
        // Disabled while its own unlinking runs, so a second click cannot ask again. A linked
        // provider being unlinked thus keeps its "Linked" badge and shows a disabled button with
        // the spinner in place of the word.
        row.unlink->setEnabled(!unlinking);
        row.spinner->setVisible(unlinking);
        row.unlinkLabel->setVisible(!unlinking);
        row.link->setVisible(!linked);
    }
}

} // namespace quendel
