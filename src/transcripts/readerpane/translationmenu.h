#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quendel {

class ToolbarControl;
class TranscriptReaderState;
class TranslationMenuRow;

/// The reader's translate control: a globe button (a spinner while a translation loads) that opens
/// a popover with a language search, the "Original" row and the 117 languages. Choosing a row
/// closes the popover and reports the choice; closing the popover clears the search. The keyboard
/// works it alone: Return or Down on the globe opens it, Down and Up move from the search through the rows, Return chooses the row with
/// the focus (in the search, the first row listed), Escape closes it.
class TranslationMenu : public QWidget {
    Q_OBJECT
public:
    /// `state` must outlive the control.
    explicit TranslationMenu(TranscriptReaderState &state, QWidget *parent = nullptr);

    ToolbarControl *control() const { return m_control; }
    QFrame *popover() const { return m_popover; }
    QLineEdit *searchField() const { return m_search; }
    /// The rows listed now, top to bottom (the "Original" row first when listed).
    QList<TranslationMenuRow *> rows() const { return m_rows; }
    bool showsDivider() const;
    bool showsNoMatches() const;

    void openPopover();
    void closePopover();

Q_SIGNALS:
    /// A row was chosen: its label, and the language code (none for "Original").
    void translationChosen(const QString &label, const std::optional<QString> &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshControl();
    void rebuildRows();
    void choose(const QString &label, const std::optional<QString> &code);
    /// Handles a key pressed in the search or on a row; true when it was used.
    bool handleKey(QWidget *target, int key);

    TranscriptReaderState &m_state;
    ToolbarControl *m_control;
    QFrame *m_popover;
    QLineEdit *m_search;
    QToolButton *m_clearSearch;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    QList<TranslationMenuRow *> m_rows;
    QPointer<QFrame> m_divider;
    QPointer<QLabel> m_noMatches;
};

} // namespace quendel
