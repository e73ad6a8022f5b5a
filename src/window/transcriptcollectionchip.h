#pragma once

#include "window/transcriptheadercontent.h"

#include <QAbstractButton>

namespace quendel {

/// The transcript header's collection control: the collection's symbol, its name on one line
/// (elided at the end) and the "+N" of the other collections, with a chevron when it opens the
/// collection menu. Without the menu it is a plain chip that takes no clicks. Its help text names
/// every collection.
class TranscriptCollectionChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 32;

    explicit TranscriptCollectionChip(QWidget *parent = nullptr);

    const CollectionChipContent &content() const { return m_content; }
    void setContent(const CollectionChipContent &content);
    /// Whether a click opens the collection menu (the chevron shows).
    bool opensMenu() const { return m_opensMenu; }
    void setOpensMenu(bool opensMenu);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CollectionChipContent m_content;
    bool m_opensMenu = true;
};

} // namespace quendel
