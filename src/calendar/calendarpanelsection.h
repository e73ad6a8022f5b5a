#pragma once

#include <QWidget>

class QLabel;

namespace quendel {

/// A titled card of the calendar screens: the title (12 medium, secondary colour, a heading for
/// assistive technology) above its content, which sits on a card surface (radius 12).
class CalendarPanelSection : public QWidget {
    Q_OBJECT
public:
    /// `title` is shown as given; `content` becomes a child of the card.
    CalendarPanelSection(const QString &title, QWidget *content, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QWidget *content() const { return m_content; }

private:
    QLabel *m_title;
    QWidget *m_content;
};

} // namespace quendel
