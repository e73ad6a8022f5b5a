#include "collections/collectionsortingsettingsview.h"

#include "api/apiclient.h"
#include "api/endpoints/sortingendpoints.h"
#include "core/localizedtext.h"
#include "session/workspacestore.h"
#include "transcripts/library/collectionschangenotice.h"
#include "ui/design/activityindicator.h"
#include "ui/design/palette.h"
#include "ui/design/plaintext.h"
#include "ui/design/textcolor.h"
#include "ui/design/theme.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

namespace quendel {

namespace {

const QString inherit = QStringLiteral("inherit");
const QString on = QStringLiteral("on");
const QString off = QStringLiteral("off");

QLabel *note(const QString &value, qreal size)
{
    QLabel *label = plainLabel(value);
    label->setWordWrap(true);
    label->setFont(Theme::uiFont(size));
    setTextColor(label, palette::workspaceSecondaryTextColor);
    return label;
}

QString onOff(bool value)
{
    return value ? on : off;
}

std::optional<bool> fromOnOff(const QString &selection)
{
    if (selection == inherit)
        return std::nullopt;
    return selection == on;
}

} // namespace

CollectionSortingSettingsView::CollectionSortingSettingsView(APIClient &apiClient, QWidget *parent)
    : QWidget(parent)
    , m_apiClient(apiClient)
{
    setObjectName(QStringLiteral("CollectionSortingSettingsView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(note(localizedEnglishText("New transcripts are matched to your collections when at least two custom collections "
                               "are eligible."),
                          13));

    m_form = new QWidget;
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);
    auto *pickers = new QFormLayout;
    pickers->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    const auto addPicker = [&](const char *title, Picker picker) {
        auto *combo = new QComboBox;
        combo->setAccessibleName(localizedEnglishText(title));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(combo, &QComboBox::activated, this,
                [this, combo, picker](int index) { selectValue(picker, combo->itemData(index).toString()); });
        pickers->addRow(plainLabel(localizedEnglishText(title)), combo);
        return combo;
    };
    m_enabledPicker = addPicker("Automatically sort transcripts", Picker::Enabled);
    m_sharingPicker = addPicker("Allow sorting to expand sharing", Picker::Sharing);
    form->addLayout(pickers);
    form->addWidget(note(localizedEnglishText("Adding a transcript to a shared collection can give other people access."), 11));
    auto *reviewRow = new QFormLayout;
    reviewRow->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addLayout(reviewRow);
    {
        auto *combo = new QComboBox;
        combo->setAccessibleName(localizedEnglishText("Review proposed collections"));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(combo, &QComboBox::activated, this,
                [this, combo](int index) { selectValue(Picker::Review, combo->itemData(index).toString()); });
        reviewRow->addRow(plainLabel(localizedEnglishText("Review proposed collections")), combo);
        m_reviewPicker = combo;
    }
    m_organizationDefault = note(QString(), 11);
    m_organizationDefault->setObjectName(QStringLiteral("sortingOrganizationDefault"));
    form->addWidget(m_organizationDefault);
    m_savingLabel = note(localizedEnglishText("Saving…"), 11);
    form->addWidget(m_savingLabel);
    stack->addWidget(m_form);

    m_progress = new ActivityIndicator(16, this);
    stack->addWidget(m_progress, 0, Qt::AlignLeft);
    m_errorLabel = plainLabel();
    m_errorLabel->setObjectName(QStringLiteral("sortingSettingsError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(Theme::uiFont(13));
    setTextColor(m_errorLabel, QColor(Qt::red));
    stack->addWidget(m_errorLabel);
    m_tryAgain = new QPushButton(localizedEnglishText("Try Again"));
    m_tryAgain->setAutoDefault(false);
    connect(m_tryAgain, &QPushButton::clicked, this, &CollectionSortingSettingsView::retryLoad);
    stack->addWidget(m_tryAgain, 0, Qt::AlignLeft);

    if (auto *store = dynamic_cast<WorkspaceStore *>(apiClient.workspaceContext()))
        connect(store, &WorkspaceStore::contextVersionChanged, this, [this] {
            if (isVisible())
                loadIfKeyChanged();
        });
    refresh();
}

QComboBox *CollectionSortingSettingsView::picker(Picker picker) const
{
    switch (picker) {
    case Picker::Enabled:
        return m_enabledPicker;
    case Picker::Sharing:
        return m_sharingPicker;
    case Picker::Review:
        return m_reviewPicker;
    }
    return nullptr;
}

QString CollectionSortingSettingsView::selection(Picker picker) const
{
    switch (picker) {
    case Picker::Enabled:
        return m_enabled;
    case Picker::Sharing:
        return m_sharing;
    case Picker::Review:
        return m_review;
    }
    return {};
}

void CollectionSortingSettingsView::setSelection(Picker picker, const QString &value)
{
    switch (picker) {
    case Picker::Enabled:
        m_enabled = value;
        break;
    case Picker::Sharing:
        m_sharing = value;
        break;
    case Picker::Review:
        m_review = value;
        break;
    }
}

void CollectionSortingSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadIfKeyChanged();
}

void CollectionSortingSettingsView::loadIfKeyChanged()
{
    const QString key = m_apiClient.cacheScopeKey();
    if (m_loadKey == key)
        return;
    m_loadKey = key;
    QCoro::connect(load(), this, [] {});
}

void CollectionSortingSettingsView::retryLoad()
{
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<void> CollectionSortingSettingsView::load()
{
    const QString key = m_apiClient.cacheScopeKey();
    const QUuid identity = QUuid::createUuid();
    const CancellationToken run = m_loadRun.renew();
    m_operationID = identity;
    m_response.reset();
    m_contextKey.reset();
    m_saving = false;
    m_saveQueued = false;
    m_error.reset();
    refresh();
    QPointer<CollectionSortingSettingsView> self(this);
    std::optional<SortingSettingsResponse> response;
    try {
        auto fetching = fetchSortingSettings(m_apiClient, run);
        response = co_await std::move(fetching);
    } catch (const std::exception &) {
    }
    if (!self || run.isCancelled() || m_operationID != identity || m_apiClient.cacheScopeKey() != key)
        co_return;
    if (response) {
        m_contextKey = key;
        applyResponse(*response);
    } else {
        m_error = localizedEnglishText("Could not load sorting preferences. Please try again.");
    }
    refresh();
    Q_EMIT settled();
}

void CollectionSortingSettingsView::selectValue(Picker picker, const QString &value)
{
    if (!m_response || !m_contextKey || *m_contextKey != m_apiClient.cacheScopeKey() || value == selection(picker)) {
        refresh();
        return;
    }
    setSelection(picker, value);
    if (m_saving) {
        // The pickers stay usable while a save runs, so the keyboard keeps its place: the change
        // goes out with the next save, which starts when this one is answered.
        m_saveQueued = true;
        refresh();
        return;
    }
    save();
}

void CollectionSortingSettingsView::save()
{
    if (m_saving || !m_response || !m_contextKey || *m_contextKey != m_apiClient.cacheScopeKey())
        return;
    const QUuid identity = QUuid::createUuid();
    m_operationID = identity;
    m_saving = true;
    m_error.reset();
    SortingSettingsUpdate update;
    update.autoSortCollections = fromOnOff(m_enabled);
    update.autoSortAllowSharing = fromOnOff(m_sharing);
    if (m_review != inherit)
        update.autoSortReviewMode = m_review;
    refresh();
    QCoro::connect(send(identity, *m_contextKey, update, *m_response), this, [] {});
}

QCoro::Task<void> CollectionSortingSettingsView::send(QUuid identity, QString key, SortingSettingsUpdate update,
                                                      SortingSettingsResponse previous)
{
    QPointer<CollectionSortingSettingsView> self(this);
    const auto isCurrent = [this, identity, key] {
        return m_operationID == identity && m_apiClient.cacheScopeKey() == key;
    };
    std::optional<SortingSettingsResponse> response;
    bool failed = false;
    if (isCurrent()) {
        try {
            auto sending = updateSortingSettings(m_apiClient, update, m_lifetime.token());
            response = co_await std::move(sending);
        } catch (const std::exception &) {
            failed = true;
        }
        if (!self)
            co_return;
    }
    if (!isCurrent()) {
        if (m_operationID == identity) {
            m_saving = false;
            m_saveQueued = false;
            refresh();
            Q_EMIT settled();
        }
        co_return;
    }
    m_saving = false;
    if (response && m_saveQueued) {
        // The selections made meanwhile stand; the next save sends them with this answer as its
        // previous settings.
        m_saveQueued = false;
        m_response = *response;
        postCollectionsDidChange(nullptr);
        save();
        co_return;
    }
    // A failure puts every picker back to the settings last saved, changes made meanwhile too.
    m_saveQueued = false;
    if (response) {
        applyResponse(*response);
        postCollectionsDidChange(nullptr);
    } else if (failed) {
        applyResponse(previous);
        m_error = localizedEnglishText("Could not save sorting preferences. Please try again.");
    }
    refresh();
    Q_EMIT settled();
}

void CollectionSortingSettingsView::applyResponse(const SortingSettingsResponse &response)
{
    m_response = response;
    m_enabled = response.inherited.autoSortCollections ? inherit : onOff(response.settings.autoSortCollections);
    m_sharing = response.inherited.autoSortAllowSharing ? inherit : onOff(response.settings.autoSortAllowSharing);
    m_review = response.inherited.autoSortReviewMode ? inherit : response.settings.autoSortReviewMode;
}

void CollectionSortingSettingsView::refresh()
{
    const bool loaded = m_response.has_value();
    const bool organization = loaded && m_response->isOrganization;
    const auto fill = [organization](QComboBox *combo, QList<std::pair<QString, QString>> options,
                                     const QString &selected) {
        if (organization)
            options.prepend({inherit, localizedEnglishText("Use organization default")});
        // The options change only with the kind of workspace: a picker the user is on (its list
        // open, perhaps) is refilled only then.
        bool same = combo->count() == options.size();
        for (qsizetype index = 0; same && index < options.size(); ++index)
            same = combo->itemData(int(index)).toString() == options[index].first;
        if (!same) {
            combo->clear();
            for (const auto &[code, label] : options)
                combo->addItem(label, code);
        }
        combo->setCurrentIndex(combo->findData(selected));
    };
    fill(m_enabledPicker, {{on, localizedEnglishText("On")}, {off, localizedEnglishText("Off")}}, m_enabled);
    fill(m_sharingPicker, {{off, localizedEnglishText("Off")}, {on, localizedEnglishText("On")}}, m_sharing);
    fill(m_reviewPicker,
         {{QStringLiteral("manual_only"), localizedEnglishText("Only when already categorized")},
          {QStringLiteral("always"), localizedEnglishText("Always")},
          {QStringLiteral("never"), localizedEnglishText("Never")}},
         m_review);
    m_form->setVisible(loaded);
    m_organizationDefault->setVisible(organization);
    if (organization)
        m_organizationDefault->setText(localizedText(QStringLiteral("Organization default: %@"),
                                                     QStringLiteral("Organization default: %@"),
                                                     {m_response->defaults.autoSortCollections ? localizedEnglishText("On") : localizedEnglishText("Off")}));
    m_savingLabel->setVisible(m_saving);
    m_progress->setVisible(!loaded && !m_error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_tryAgain->setVisible(m_error.has_value() && !loaded);
}

} // namespace quendel
