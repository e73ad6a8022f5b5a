#pragma once

#include "core/servicehosts.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quendel {

class ActivityIndicator;
class AuthManager;
class ReportBugViewModel;

/// The "Report a bug" window: what a report contains, a preview of the log's tail, Cancel and
/// Send. A send runs on after the window closes (the model stays until it ends); a successful send
/// closes the window, a failed one shows the error and enables the buttons again.
class ReportBugView : public QWidget {
    Q_OBJECT
public:
    static constexpr auto windowIdentifier = "report-bug";

    /// `authManager` must outlive the window.
    ReportBugView(AuthManager &authManager, const ServiceHosts &hosts, QWidget *parent = nullptr);
    ~ReportBugView() override;

    ReportBugViewModel &model() const { return *m_model; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *signInNote() const { return m_signInNote; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *truncatedNote() const { return m_truncated; }
    QPlainTextEdit *preview() const { return m_preview; }

    /// Reads the log's tail into the preview (each time the window is shown).
    void loadLogPreview();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void send();
    void refresh();

    QPointer<AuthManager> m_authManager;
    ReportBugViewModel *m_model;
    QLabel *m_signInNote = nullptr;
    QLabel *m_truncated = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_send = nullptr;
    ActivityIndicator *m_sendingIndicator = nullptr;
};

} // namespace quendel
