#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <optional>

namespace quendel {

/// The growing prompt input: plain text between a minimum and a maximum height (scrolling beyond
/// it), an elided one-line placeholder while empty, and Return to submit. It measures the height
/// it needs from its document layout, in whole pixels, and reports it at most once per event-loop
/// turn and only when it changed; the host sizes the input with it.
///
/// Return and keypad Enter submit (also when empty or read-only: the host decides) unless Shift is
/// held, or Alt in the Ask configuration, or an input method is composing (Return then commits the
/// composition). The system repeats held keys; the input adds no repeat of its own.
class PromptInputTextView : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int calculatedHeight READ calculatedHeight NOTIFY calculatedHeightChanged)
public:
    enum class Configuration {
        /// The Ask composer: Shift and Alt keep Return for a line break.
        Ask,
        /// The transcript chat composer: Shift keeps Return for a line break; Alt+Return submits.
        Transcript,
    };

    /// The room the input keeps below its last line: QPlainTextEdit takes a line as shown only
    /// when a pixel is left under it, and otherwise scrolls the first line away. A host's largest
    /// height of N lines is N line heights, its insets and this.
    static constexpr int roomBelowLastLine = 1;

    explicit PromptInputTextView(Configuration configuration, QWidget *parent = nullptr);

    Configuration configuration() const { return m_configuration; }

    QString text() const { return toPlainText(); }
    /// Replaces the text only when it differs, so the caret and undo history survive an unchanged update.
    void setText(const QString &text);

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    void setPlaceholder(const QString &placeholder);
    QString placeholder() const { return m_placeholder; }
    void setPlaceholderColor(const QColor &color);
    /// Space above and below the text (none at the sides).
    void setVerticalTextInset(int inset);
    int verticalTextInset() const { return m_verticalInset; }
    void setEditable(bool editable);
    bool isEditable() const { return !isReadOnly(); }
    void setHeightLimits(int minHeight, int maxHeight);
    int minHeight() const { return m_minHeight; }
    int maxHeight() const { return m_maxHeight; }

    /// The last height reported (0 before the first measurement).
    int calculatedHeight() const { return m_calculatedHeight; }
    /// Measurements that laid the text out (an unchanged measurement lays out nothing).
    int measurementCount() const { return m_measurements; }
    /// True while an input method composes text.
    bool isComposing() const { return !m_preedit.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void calculatedHeightChanged(int height);
    void submitted();
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Measurement {
        QString text;
        int width = 0;
        QFont font;
        int inset = 0;
        int minHeight = 0;
        int maxHeight = 0;
        bool operator==(const Measurement &) const = default;
    };

    void recalculateHeight();
    void applyPendingHeight();
    void commitComposition();

    Configuration m_configuration;
    QColor m_textColor;
    QString m_placeholder;
    QColor m_placeholderColor;
    int m_verticalInset = 0;
    int m_minHeight = 0;
    int m_maxHeight = QWIDGETSIZE_MAX;
    int m_calculatedHeight = 0;
    int m_measurements = 0;
    std::optional<Measurement> m_lastMeasurement;
    std::optional<int> m_pendingHeight;
    QString m_preedit;
};

} // namespace quendel
