#pragma once

#include <QAbstractButton>

namespace quendel {

/// A small on/off switch (a checkable button drawn as a track with a knob): the accent track when
/// on, a grey one when off, faded while disabled. Space toggles it; a ring marks keyboard focus.
class CalendarPreferenceSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit CalendarPreferenceSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quendel
