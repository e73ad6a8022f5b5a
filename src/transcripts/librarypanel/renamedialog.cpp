/*
 * Builds a modal form around a caller's widget and turns every way of leaving it into one of two
 * callbacks. Two flags, saving and can-save, hold its state; their setters store the flag and call
 * `refresh`, which derives the enabled state of the widgets from both. Button clicks call the
 * callbacks directly, while Escape and the window manager's close go through `reject`. A callback
 * closes nothing by itself: the dialog stays up until `dismiss` runs. A change of the error line
 * also refits the height.
 */
#include "transcripts/librarypanel/renamedialog.h"

#include "core/localizedtext.h"
#include "transcripts/librarypanel/renamedialogbuttonstyle.h"
#include "transcripts/librarypanel/sheetlayout.h"
#include "ui/design/activityindicator.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace quendel {

namespace {

/// A dialog button drawn in `RenameDialogButtonStyle`.
class StyledButton : public QPushButton {
public:
    StyledButton(const QString &caption, bool isPrimary, QWidget *parent)
        : QPushButton(caption, parent)
        , m_style{isPrimary}
    {
        setFont(Theme::uiFont(14, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }

    // Adds the style's padding, 18 at each side and 10 above and below, and then applies the
    // minimum: a caption 40 wide gives 76 and so becomes 90, one 60 wide gives 96.
    QSize sizeHint() const override
    {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return {qMax(RenameDialogButtonStyle::minimumWidth, text.width() + 36), text.height() + 20};
    }

protected:
    // Replaces the native drawing altogether, so the enabled and pressed looks come only from the
    // flags handed to the style here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_style.paint(painter, rect(), text(), isEnabled(), isDown(), Theme::shared().scheme());
    }

private:
    RenameDialogButtonStyle m_style;
};

} // namespace

RenameDialog::RenameDialog(QWidget *parent, const QString &title, const QString &subtitle, QWidget *content,
                           const QString &saveTitle, std::function<void()> onCancel, std::function<void()> onSave)
    : QDialog(parent)
    , m_onCancel(std::move(onCancel))
    , m_onSave(std::move(onSave))
    , m_content(content)
{
    setObjectName(QStringLiteral("renameDialog"));
    setAutoFillBackground(true);
    // Must come before any row is added: it installs the column layout on the dialog, which
    // `fitSheetToContent` later reads back through `layout()`.
    auto *stack = makeSheetStack(*this, title, 20);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(20);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *titleLabel = plainLabel(title);
    titleLabel->setObjectName(QStringLiteral("renameDialogTitle"));
    titleLabel->setFont(Theme::uiFont(24, QFont::DemiBold));
    titleLabel->setWordWrap(true);
    titleLabel->setAccessibleName(title);
    auto *subtitleLabel = plainLabel(subtitle);
    subtitleLabel->setObjectName(QStringLiteral("renameDialogSubtitle"));
    subtitleLabel->setFont(Theme::uiFont(14));
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    // The stretch gives the texts all the width the close button leaves: 520 less the two 24
    // margins, the 20 spacing and the button's 24 makes 428, at which both labels wrap.
    heading->addLayout(texts, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("renameDialogClose"));
    close->setAutoRaise(true);
    close->setFixedSize(24, 24);
    close->setIcon(symbols::icon(QStringLiteral("xmark"), palette::workspaceSecondaryTextColor));
    close->setIconSize(QSize(15, 15));
    close->setAccessibleName(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));
    // Keeps the close button out of the tab order, so the keyboard focus stays among the content
    // and the lower buttons.
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (!m_saving && m_onCancel)
            m_onCancel();
    });
    m_close = close;
    heading->addWidget(close, 0, Qt::AlignTop);
    stack->addLayout(heading);

    // From here the dialog is the content's parent and deletes it with itself; a caller must not
    // delete it separately or keep it past the dialog.
    content->setParent(this);
    stack->addWidget(content);

    m_error = makeSheetErrorLabel(QStringLiteral("renameDialogError"));
    stack->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_progress = new ActivityIndicator(16);
    m_progress->setAccessibleName(localizedText(QStringLiteral("rename.saving"), QStringLiteral("Saving…")));
    m_progress->hide();
    buttons->addWidget(m_progress);
    buttons->addStretch(1);
    m_cancel = new StyledButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), false, this);
    m_cancel->setObjectName(QStringLiteral("renameDialogCancel"));
    // An auto-default button becomes the default one when it gets the focus; turning that off here
    // keeps Cancel from taking Return over from Save.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (!m_saving && m_onCancel)
            m_onCancel();
    });
    m_save = new StyledButton(saveTitle, true, this);
    m_save->setObjectName(QStringLiteral("renameDialogSave"));
    m_save->setDefault(true);
    // Tests the flags as well as relying on the disabled button, so the callback cannot run twice
    // for one save even if the signal arrives some other way.
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (!m_saving && m_canSave && m_onSave)
            m_onSave();
    });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    stack->addLayout(buttons);
    // Needs every member widget to exist, since `refresh` dereferences them without a check.
    refresh();
    fitSheetToContent(*this, 520);
}

void RenameDialog::setSaving(bool saving)
{
    m_saving = saving;
    refresh();
}

void RenameDialog::setCanSave(bool canSave)
{
    m_canSave = canSave;
    refresh();
}

// Visibility follows whether there is a message, not whether it has text: an empty string still
// shows the line, and only `std::nullopt` hides it. The height is fixed, so it must be computed
// again after either change or the wrapped text would have no room.
void RenameDialog::setErrorMessage(const std::optional<QString> &message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    fitSheetToContent(*this, 520);
}

void RenameDialog::refresh()
{
    m_content->setEnabled(!m_saving);
    m_close->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    // The two flags stay independent: when a save ends, Save comes back only if the input still
    // allows it.
    m_save->setEnabled(!m_saving && m_canSave);
    m_progress->setVisible(m_saving);
}

void RenameDialog::dismiss()
{
    // Calls the base class directly and not `reject`, which would ask the cancel callback again
    // and, where that callback calls `dismiss`, never end.
    QDialog::done(QDialog::Rejected);
}

// `QDialog` calls this for Escape. With no cancel callback there is nobody to decide, so the
// dialog closes itself.
void RenameDialog::reject()
{
    if (m_saving)
        return;
    if (m_onCancel)
        m_onCancel();
    else
        dismiss();
}

void RenameDialog::closeEvent(QCloseEvent *event)
{
    // The caller decides whether the dialog closes: the window manager's close asks like Cancel.
    event->ignore();
    reject();
}

} // namespace quendel
