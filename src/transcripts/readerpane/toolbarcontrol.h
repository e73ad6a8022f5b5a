#pragma once

#include <QString>
#include <QWidget>

class QStackedLayout;
class QToolButton;

namespace quendel {

class ActivityIndicator;

/// A reader header control: a 32 × 32 icon-only button (`WorkspaceToolbarSymbol`) that a small
/// spinner replaces while its work runs. Popovers anchor to the whole control.
class ToolbarControl : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarControl(QWidget *parent = nullptr);

    QToolButton *button() const { return m_button; }
    /// Labels the button with `symbolName`; `title` is its tooltip and accessible name.
    void setSymbol(const QString &title, const QString &symbolName);
    void setBusy(bool busy);
    bool isBusy() const;
    /// The symbol the button shows.
    const QString &symbolName() const { return m_symbolName; }

private:
    QStackedLayout *m_stack;
    QToolButton *m_button;
    ActivityIndicator *m_spinner;
    QString m_symbolName;
};

} // namespace quendel
