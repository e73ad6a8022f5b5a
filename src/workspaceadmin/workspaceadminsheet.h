#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quendel {

class WorkspaceAdminPane;

/// The chrome of every administration sheet, always 500 × 460: the title, the content in a pane
/// that scrolls when longer, a divider, and the footer row of buttons.
class WorkspaceAdminSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize sheetSize{500, 460};

    explicit WorkspaceAdminSheet(const QString &title, QWidget *parent = nullptr);

    WorkspaceAdminPane *pane() const { return m_pane; }
    QHBoxLayout *footer() const { return m_footer; }
    QLabel *titleLabel() const { return m_title; }
    /// The background of the current appearance.
    static QColor backgroundColor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    WorkspaceAdminPane *m_pane;
    QHBoxLayout *m_footer;
};

} // namespace quendel
