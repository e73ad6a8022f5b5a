#pragma once

#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace quendel {

class SettingsProfileSummary;
class SettingsViewModel;

/// The account pane's form: the profile summary, then the e-mail and the names, each field editing
/// the model's draft as the user types.
class SettingsAccountPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsAccountPane(SettingsViewModel &model, QWidget *parent = nullptr);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *firstNameField() const { return m_firstName; }
    QLineEdit *lastNameField() const { return m_lastName; }
    SettingsProfileSummary *profileSummary() const { return m_summary; }

private:
    void showProfile();
    void showDraft();

    SettingsViewModel &m_model;
    QVBoxLayout *m_layout;
    SettingsProfileSummary *m_summary = nullptr;
    QLineEdit *m_email;
    QLineEdit *m_firstName;
    QLineEdit *m_lastName;
};

} // namespace quendel
