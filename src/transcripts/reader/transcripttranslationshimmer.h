#pragma once

#include <QWidget>

namespace quendel {

/// Covers a view while its translation is awaited: grey placeholder lines at the view's line pitch
/// and, unless motion is reduced, a soft band sweeping across them every 1.8 s in step with every
/// other shimmer of the application.
class TranscriptTranslationShimmer : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptTranslationShimmer(QWidget *covered);
    ~TranscriptTranslationShimmer() override;

    bool isSweeping() const { return m_sweeping; }
    void setSweeping(bool sweeping);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_sweeping = false;
};

} // namespace quendel
