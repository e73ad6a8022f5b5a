#pragma once

#include <QWidget>

namespace quendel {

/// The label of the toolbar's record button: the title exactly as given (the toolbar localizes
/// it) at 13 semibold with digits of one width, so a running time does not jitter, beside the
/// symbol "stop.fill" while recording, else "record.circle", at 18. 22 high, as wide as its content.
class RecordButtonLabel : public QWidget {
    Q_OBJECT
public:
    explicit RecordButtonLabel(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isRecording() const { return m_recording; }
    void setRecording(bool recording);
    /// The symbol shown now.
    QString symbolName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /// The title's width with every digit as wide as the widest.
    int titleWidth() const;

    QString m_title;
    bool m_recording = false;
};

} // namespace quendel
