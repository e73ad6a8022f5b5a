#pragma once

#include <QPointer>
#include <QWidget>

namespace quendel {

/// The chrome every piece of settings content is drawn in: a rounded panel (radius 18, an edge
/// above its content) with a 40-pixel header bar that carries the title "Settings", a drag area and the close
/// button. Ctrl+W asks to close.
class SettingsWindowFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 40;
    static constexpr qreal cornerRadius = 18;

    explicit SettingsWindowFrame(QWidget *parent = nullptr);

    QString title() const;
    /// Replaces the content below the header; the earlier content is deleted.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_content;
};

} // namespace quendel
