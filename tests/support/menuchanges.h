#pragma once

#include <QActionEvent>
#include <QEvent>
#include <QMenu>
#include <QObject>

namespace quendel::test {

/// Counts the items put into and taken out of a menu, and how many of those happened while it
/// showed: a menu filled once per opening adds its rows once and, while shown, takes none away.
class MenuChanges : public QObject {
public:
    explicit MenuChanges(QMenu &menu)
        : m_menu(menu)
    {
        menu.installEventFilter(this);
    }

    int added() const { return m_added; }
    int removedWhileShown() const { return m_removedWhileShown; }
    int addedWhileShown() const { return m_addedWhileShown; }
    void reset() { m_added = m_removedWhileShown = m_addedWhileShown = 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_menu && event->type() == QEvent::ActionAdded) {
            ++m_added;
            m_addedWhileShown += m_menu.isVisible() ? 1 : 0;
        } else if (watched == &m_menu && event->type() == QEvent::ActionRemoved) {
            m_removedWhileShown += m_menu.isVisible() ? 1 : 0;
        }
        return false;
    }

private:
    QMenu &m_menu;
    int m_added = 0;
    int m_removedWhileShown = 0;
    int m_addedWhileShown = 0;
};

} // namespace quendel::test
