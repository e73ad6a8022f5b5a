#pragma once

#include "collections/collectionsuggestionbuttonstyle.h"

#include <QAbstractButton>

namespace quendel {

/// One proposed collection in the sorting review: the folder symbol, the name (up to two lines)
/// and a check circle, drawn with `CollectionSuggestionButtonStyle`. Clicking toggles `chosen`.
class CollectionSuggestionButton : public QAbstractButton {
    Q_OBJECT
public:
    CollectionSuggestionButton(QString uuid, const QString &name, QWidget *parent = nullptr);

    const QString &uuid() const { return m_uuid; }
    bool isChosen() const { return isChecked(); }
    bool isHovered() const { return m_hovered; }
    /// The style of the row as it would be drawn now.
    CollectionSuggestionButtonStyle currentStyle() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect nameRect(const QRect &bounds) const;

    QString m_uuid;
    /// The name as drawn; the button's text has its "&" doubled so that it makes no shortcut.
    QString m_name;
    bool m_hovered = false;
};

} // namespace quendel
