#pragma once

#include <QToolButton>

namespace quendel {

class AccountViewState;
class TranscriptFind;

/// The borderless magnifying-glass button of the reader's tab row that opens and closes find; it
/// takes the accent colour while the bar is asked for.
class TranscriptFindButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int side = 32;
    static constexpr int symbolSize = 16;

    /// `state` and `find` must outlive the button.
    TranscriptFindButton(AccountViewState &state, TranscriptFind &find, QWidget *parent = nullptr);

    /// The colour the symbol is drawn in now.
    QColor symbolColor() const;

private:
    void applyLook();

    AccountViewState &m_state;
};

} // namespace quendel
