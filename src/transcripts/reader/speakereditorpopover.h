#pragma once

#include <QFrame>

namespace quendel {

/// A floating frame that hosts one widget below an anchor and closes on a click outside, except
/// while it refuses to (a save in progress). `dismiss()` closes it in any case.
///
/// It is a frameless tool window that watches the application's mouse presses itself: a Qt popup
/// whose close is refused loses its mouse grab and would never close on a later outside click.
class SpeakerEditorPopover : public QFrame {
    Q_OBJECT
public:
    explicit SpeakerEditorPopover(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool refusesToClose() const { return m_refusesToClose; }
    void setRefusesToClose(bool refuses) { m_refusesToClose = refuses; }

    /// Shows the popover below `anchor`, left-aligned with it and kept on its screen.
    void showBelow(QWidget *anchor);
    /// Closes the popover even while it refuses to.
    void dismiss();

Q_SIGNALS:
    /// The popover has closed, by any path.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *m_content;
    bool m_refusesToClose = false;
    bool m_dismissing = false;
};

} // namespace quendel
