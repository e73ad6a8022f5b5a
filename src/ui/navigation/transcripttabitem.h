#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace quendel {

/// One tab of the transcript tab strip: the tab button (symbol and title; its width is that of
/// the medium-weight title, so selection never changes it), a close button for generated tabs,
/// and a 2-high accent underline while selected.
class TranscriptTabItem : public QWidget {
    Q_OBJECT
public:
    TranscriptTabItem(QString id, QString title, QString symbol, bool selected, bool enabled, bool closable,
                      QWidget *parent = nullptr);

    QString id() const { return m_id; }
    bool isSelected() const { return m_selected; }
    void setHovered(bool hovered);
    QAbstractButton *tabButton() const { return m_button; }
    /// Null for Transcript and Summary.
    QAbstractButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void hoverChanged(const QString &id, bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_id;
    bool m_selected;
    QAbstractButton *m_button = nullptr;
    QAbstractButton *m_close = nullptr;
};

} // namespace quendel
