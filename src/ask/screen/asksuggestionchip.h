#pragma once

#include "ask/screen/asksuggestion.h"

#include <QAbstractButton>

namespace quendel {

/// A suggestion of the Ask home: its symbol in the accent colour and its title, in a hairline
/// rounded frame that is the whole hit area. The title is translated when shown.
class AskSuggestionChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit AskSuggestionChip(AskSuggestion suggestion, QWidget *parent = nullptr);

    const AskSuggestion &suggestion() const { return m_suggestion; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AskSuggestion m_suggestion;
};

} // namespace quendel
