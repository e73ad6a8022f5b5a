/*
 * Builds the form for the e-mail and the two names and ties it to the settings model in both
 * directions. Typing in a field copies the model's draft, changes one member and hands the whole
 * draft back, while `draftChanged` writes the draft into the fields. The summary on top is fed
 * from the loaded settings instead and is rebuilt on `settingsChanged`.
 */
#include "settings/settingsaccountpane.h"

#include "core/localizedtext.h"
#include "settings/settingsfieldrow.h"
#include "settings/settingsfonts.h"
#include "settings/settingsprofilesummary.h"
#include "settings/settingssection.h"
#include "settings/settingsviewmodel.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr int fieldWidth = 232;

QLineEdit *textField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setFont(settingsfonts::system13());
    field->setFixedWidth(fieldWidth);
    return field;
}

void setTextKeepingCursor(QLineEdit *field, const QString &text)
{
    // `QLineEdit::setText` moves the cursor to the end, so writing back a text the field already
    // holds would throw the user out of the middle of a word.
    if (field->text() != text)
        field->setText(text);
}

} // namespace

SettingsAccountPane::SettingsAccountPane(SettingsViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_layout(new QVBoxLayout(this))
    , m_email(textField(this))
    , m_firstName(textField(this))
    , m_lastName(textField(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_email->setObjectName(QStringLiteral("settingsEmailField"));
    m_firstName->setObjectName(QStringLiteral("settingsFirstNameField"));
    m_lastName->setObjectName(QStringLiteral("settingsLastNameField"));

    auto *rows = new QWidget(this);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addWidget(new SettingsFieldRow(localizedText(QStringLiteral("settings.field.email"), QStringLiteral("Email")), m_email));
    rowsLayout->addWidget(
        new SettingsFieldRow(localizedText(QStringLiteral("settings.field.first_name"), QStringLiteral("First name")), m_firstName));
    rowsLayout->addWidget(
        new SettingsFieldRow(localizedText(QStringLiteral("settings.field.last_name"), QStringLiteral("Last name")), m_lastName));
    m_layout->addWidget(new SettingsSection(localizedText(QStringLiteral("settings.section.account"), QStringLiteral("Account")), rows));

    // Makes one slot per field from a pointer to member. Starting from a copy of the current draft
    // keeps the other values, so an edit of the e-mail leaves both names as they were.
    const auto edit = [this](QString SettingsDraft::*field) {
        return [this, field](const QString &text) {
            SettingsDraft draft = m_model.draft();
            draft.*field = text;
            m_model.setDraft(draft);
        };
    };
    // `textEdited` reports the user's typing but not `setText`, so `showDraft` can fill the fields
    // without setting the draft again.
    connect(m_email, &QLineEdit::textEdited, this, edit(&SettingsDraft::email));
    connect(m_firstName, &QLineEdit::textEdited, this, edit(&SettingsDraft::firstName));
    connect(m_lastName, &QLineEdit::textEdited, this, edit(&SettingsDraft::lastName));
    connect(&m_model, &SettingsViewModel::draftChanged, this, &SettingsAccountPane::showDraft);
    connect(&m_model, &SettingsViewModel::settingsChanged, this, &SettingsAccountPane::showProfile);
    // The signals only report later changes, so both parts are filled once by hand; this call also
    // creates the first summary.
    showProfile();
    showDraft();
}

void SettingsAccountPane::showProfile()
{
    // The summary shows what the service holds, so it follows a save, never the typing.
    delete m_summary;
    // Without loaded settings a default profile stands in, so the summary exists in either case.
    m_summary = new SettingsProfileSummary(m_model.settings() ? m_model.settings()->profile : SettingsProfile{}, nullptr, this);
    // Deleting the old summary took it out of the layout; index 0 puts the new one back above the
    // account section.
    m_layout->insertWidget(0, m_summary);
}

void SettingsAccountPane::showDraft()
{
    setTextKeepingCursor(m_email, m_model.draft().email);
    setTextKeepingCursor(m_firstName, m_model.draft().firstName);
    setTextKeepingCursor(m_lastName, m_model.draft().lastName);
}

} // namespace quendel
