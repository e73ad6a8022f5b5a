#pragma once

#include <QAbstractButton>

class QLabel;

namespace quendel {

class FAIcon;
class UpdateNoticeSource;

/// The floating card that announces an update: a party horn beside the updater's title (14,
/// semibold) and message (12, medium, secondary), at least 268 × 66, on a rounded surface (radius
/// 14) with a hairline border and a soft shadow. It is shown while the updater asks for it, wraps
/// a long message onto more lines rather than growing wider, and a click installs the update.
class WorkspaceUpdateNoticeCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 268;
    static constexpr int minimumHeight = 66;

    explicit WorkspaceUpdateNoticeCard(UpdateNoticeSource &source, QWidget *parent = nullptr);

    QString titleText() const;
    QString messageText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void showNotice();

    UpdateNoticeSource &m_source;
    FAIcon *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace quendel
