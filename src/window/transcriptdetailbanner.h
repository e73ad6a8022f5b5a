#pragma once

#include "platform/appearance/appearanceprovider.h"

#include <QColor>
#include <QWidget>

namespace quendel {

class TranscriptListViewModel;

/// The banner's red tint and 1 px border in `scheme`.
struct DetailBannerColors {
    QColor tint;
    QColor border;

    static DetailBannerColors of(ColorScheme scheme);
};

/// The list model's detail banner (a refusal or a failure about the open transcript) in a red
/// rounded panel; it hides while there is none, and a click takes it away before its time.
class TranscriptDetailBanner : public QWidget {
    Q_OBJECT
public:
    /// `list` must outlive the banner.
    explicit TranscriptDetailBanner(TranscriptListViewModel &list, QWidget *parent = nullptr);

    QString message() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void follow();

    TranscriptListViewModel &m_list;
};

} // namespace quendel
