#pragma once

#include <QLabel>

namespace quendel {

/// A plain-text label that shows its whole text within a number of lines at the width it gets:
/// several lines wrap at words and end in an ellipsis; a single line is shortened as `mode` says.
/// Its tooltip is the whole text.
class CalendarElidedLabel : public QLabel {
    Q_OBJECT
public:
    CalendarElidedLabel(Qt::TextElideMode mode, int maximumLines, QWidget *parent = nullptr);

    void setWholeText(const QString &text);
    QString wholeText() const { return m_whole; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateShown();
    QString m_whole;
    Qt::TextElideMode m_mode;
    int m_maximumLines;
};

} // namespace quendel
