#pragma once

#include <QAbstractButton>

namespace quendel {

/// A row that opens something: symbol, title over subtitle, "Current" with a check mark when
/// current, and a chevron. The whole row takes the click. Texts are shown as given.
class WorkspaceAdminNavigationRow : public QAbstractButton {
    Q_OBJECT
public:
    WorkspaceAdminNavigationRow(const QString &title, const QString &subtitle, const QString &symbol, bool current,
                                QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    bool isCurrent() const { return m_current; }
    void update(const QString &title, const QString &subtitle, const QString &symbol, bool current);
    /// Where "Current" and its check mark are drawn; empty when the row is not current.
    QRect currentMarkRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setTitle(const QString &title);

    QString m_title;
    QString m_subtitle;
    QString m_symbol;
    bool m_current;
};

} // namespace quendel
