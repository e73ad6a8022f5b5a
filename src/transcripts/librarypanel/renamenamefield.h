#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>

namespace quendel {

/// The name field's line edit: the first time it is shown, one event-loop turn later and only
/// when it is still shown and enabled, it takes the focus and selects its whole text, so typing
/// replaces the old name. Later focus changes never select it again.
class RenameSelectedTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit RenameSelectedTextField(QWidget *parent = nullptr);

    bool didSelectInitialName() const { return m_didSelectInitialName; }

Q_SIGNALS:
    void focusChanged(bool focused);

protected:
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_didSelectInitialName = false;
};

/// The framed single-line name field of the rename sheet: the line edit at 16, 24 high, padded
/// 12, on a rounded frame (radius 10) whose border is the accent colour at 2 points while the
/// field has the focus, else the primary label colour at 20 % and 1 point. `label` is the
/// placeholder and the accessible name.
class RenameNameField : public QWidget {
    Q_OBJECT
public:
    RenameNameField(const QString &label, const QString &text, QWidget *parent = nullptr);

    RenameSelectedTextField *lineEdit() const { return m_field; }
    bool isFocused() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RenameSelectedTextField *m_field = nullptr;
    bool m_focused = false;
};

} // namespace quendel
