#pragma once

#include <QWidget>

class QAction;
class QToolButton;

namespace quendel {

/// The Ask screen's header: its title and the new conversation (Ctrl+N), history, library and
/// record buttons.
class AskNavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit AskNavigationBar(QWidget *parent = nullptr);

    QToolButton *newButton() const { return m_new; }
    QToolButton *historyButton() const { return m_history; }
    QToolButton *libraryButton() const { return m_library; }
    QToolButton *recordButton() const { return m_record; }
    /// Ctrl+N while the bar shows.
    QAction *newConversationAction() const { return m_newAction; }

Q_SIGNALS:
    void newConversationRequested();
    void historyRequested();
    void libraryRequested();
    void recordRequested();

private:
    QToolButton *m_new;
    QToolButton *m_history;
    QToolButton *m_library;
    QToolButton *m_record;
    QAction *m_newAction;
};

} // namespace quendel
