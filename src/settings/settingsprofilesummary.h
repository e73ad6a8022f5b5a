#pragma once

#include "api/models/settingsprofile.h"

#include <QWidget>

class QLabel;

namespace quendel {

class ImageCache;
class ProfileImageView;

/// The account's picture, name and e-mail at the top of the account pane.
class SettingsProfileSummary : public QWidget {
    Q_OBJECT
public:
    explicit SettingsProfileSummary(const SettingsProfile &profile, ImageCache *cache = nullptr, QWidget *parent = nullptr);

    /// First and last name joined by one blank, leaving out empty ones; the account pane's title
    /// when both are empty. No trimming.
    static QString displayName(const SettingsProfile &profile);
    /// First character of each non-empty name, in order, case kept.
    static QString initials(const SettingsProfile &profile);

    QLabel *nameLabel() const { return m_name; }
    /// Absent when the e-mail is absent or empty.
    QLabel *emailLabel() const { return m_email; }
    ProfileImageView *picture() const { return m_picture; }

private:
    ProfileImageView *m_picture;
    QLabel *m_name;
    QLabel *m_email = nullptr;
};

} // namespace quendel
