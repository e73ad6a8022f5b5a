// The shared administration views and the action form, offscreen.

#include "workspaceadmin/workspaceadminactionform.h"
#include "workspaceadmin/workspaceadminerror.h"
#include "workspaceadmin/workspaceadminnavigationrow.h"
#include "workspaceadmin/workspaceadminpane.h"
#include "workspaceadmin/workspaceadminprimaryaction.h"
#include "workspaceadmin/workspaceadminsheet.h"

#include "api/apierror.h"
#include "platform/appearance/appearanceprovider.h"
#include "testsupport.h"
#include "ui/design/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

QColor pixel(QWidget &widget, QPoint at)
{
    return widget.grab().toImage().pixelColor(at * widget.devicePixelRatio());
}

/// A submit operation held until the test lets it end, with success or with `failure`.
struct HeldSubmit {
    bool held = true;
    int calls = 0;
    std::optional<WorkspaceAdminBody> lastBody;
    std::function<void()> failure;

    WorkspaceAdminActionForm::Submit operation()
    {
        return [this](WorkspaceAdminBody body) -> QCoro::Task<void> { return run(std::move(body)); };
    }

    QCoro::Task<void> run(WorkspaceAdminBody body)
    {
        ++calls;
        lastBody = std::move(body);
        co_await QCoro::sleepFor(0ms);
        while (held)
            co_await QCoro::sleepFor(5ms);
        held = true;
        if (failure)
            failure();
    }
};

WorkspaceAdminAction renameAction()
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Rename Workspace");
    action.method = "PATCH";
    action.path = QStringLiteral("workspaces/w");
    WorkspaceAdminField region;
    region.id = QStringLiteral("region");
    region.title = QStringLiteral("Region");
    region.value = QStringLiteral("us");
    region.choices = {{QStringLiteral("eu"), QStringLiteral("European Union")}, {QStringLiteral("us"), QStringLiteral("United States")}};
    WorkspaceAdminField name;
    name.id = QStringLiteral("name");
    name.title = QStringLiteral("Workspace name");
    name.required = true;
    name.maxLength = 5;
    action.fields = {region, name};
    return action;
}

} // namespace

TEST(WorkspaceAdminViewsTest, PrimaryActionTintsRedWhenDestructiveAndTheAccentOfEachAppearanceOtherwise)
{
    Theme &theme = Theme::shared();
    const ColorScheme before = theme.scheme();
    WorkspaceAdminPrimaryAction destructive(QStringLiteral("Delete"), true);
    WorkspaceAdminPrimaryAction plain(QStringLiteral("Save"), false);
    for (auto *button : {&destructive, &plain})
        button->resize(120, 32);
    EXPECT_EQ(pixel(destructive, {6, 16}), QColor(191, 33, 31));
    EXPECT_EQ(pixel(plain, {6, 16}), theme.color(palette::workspaceAccentColor));
    EXPECT_EQ(plain.tint(), QColor::fromRgb(before == ColorScheme::Dark ? 0x8588EC : 0x625AC8));
    EXPECT_EQ(palette::workspaceAccentColor.resolve(ColorScheme::Dark), QColor::fromRgb(0x8588EC));
    EXPECT_EQ(palette::workspaceAccentColor.resolve(ColorScheme::Light), QColor::fromRgb(0x625AC8));
}

TEST(WorkspaceAdminViewsTest, NavigationRowShowsCurrentOnlyWhenCurrentAndActsOnAClickAnywhere)
{
    WorkspaceAdminNavigationRow current(QStringLiteral("Tarnelo"), QStringLiteral("Owner"), QStringLiteral("building.2"), true);
    WorkspaceAdminNavigationRow other(QStringLiteral("Tarnelo"), QStringLiteral("Owner"), QStringLiteral("building.2"), false);
    for (auto *row : {&current, &other})
        row->resize(400, row->sizeHint().height());
    EXPECT_TRUE(other.currentMarkRect().isEmpty());
    const QRect mark = current.currentMarkRect();
    ASSERT_FALSE(mark.isEmpty());
    // The mark's area is drawn on the current row and blank on the other.
    const QImage withMark = current.grab(mark).toImage();
    const QImage withoutMark = other.grab(mark).toImage();
    EXPECT_NE(withMark, withoutMark);

    QSignalSpy clicks(&other, &QAbstractButton::clicked);
    for (const QPoint at : {QPoint(2, 2), QPoint(399, other.height() - 2), QPoint(200, other.height() / 2)})
        QTest::mouseClick(&other, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks.size(), 3);
}

TEST(WorkspaceAdminViewsTest, SheetKeepsItsSizeAndScrollsLongerContent)
{
    WorkspaceAdminSheet sheet(QStringLiteral("Long"));
    for (int index = 0; index < 40; ++index)
        sheet.pane()->addSection()->addWidget(new QLabel(QStringLiteral("Row %1").arg(index)));
    sheet.show();
    processEventsFor(50ms);
    EXPECT_EQ(sheet.size(), QSize(500, 460));
    EXPECT_GT(sheet.pane()->verticalScrollBar()->maximum(), 0);
    // The title keeps its padding once shown (a label's own margins are reset when it is polished).
    const QLabel *title = sheet.titleLabel();
    EXPECT_EQ(title->mapTo(&sheet, title->contentsRect().topLeft()), QPoint(24, 24));
}

TEST(WorkspaceAdminViewsTest, ErrorsAreEqualExactlyByCaseAndShowTheirTexts)
{
    using Case = WorkspaceAdminError::Case;
    const std::pair<Case, const char *> texts[] = {
        {Case::Recording, "Send or discard your current recording before changing workspaces."},
        {Case::InvalidLink, "Paste the complete Quendel invitation link from your email."},
        {Case::Unavailable, "This workspace is no longer available. Refresh your workspaces."},
        {Case::InvitationSaved, "The invitation was saved, but email delivery failed. Use Resend in the invitations list."},
    };
    for (const auto &[left, text] : texts) {
        EXPECT_EQ(WorkspaceAdminError(left).text(), QString::fromUtf8(text));
        for (const auto &[right, unused] : texts)
            EXPECT_EQ(WorkspaceAdminError(left) == WorkspaceAdminError(right), left == right);
    }
}

TEST(WorkspaceAdminActionFormTest, AFailureStaysOpenInRedAndTheNextSubmitClearsIt)
{
    HeldSubmit submit;
    submit.failure = [] { throw APIError::serverError(409, QStringLiteral("Name taken")); };
    WorkspaceAdminActionForm form(renameAction(), submit.operation());
    form.show();
    auto *name = qobject_cast<QLineEdit *>(form.editor(QStringLiteral("name")));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Acme"));
    ASSERT_TRUE(form.submitButton()->isEnabled());
    QTest::mouseClick(form.submitButton(), Qt::LeftButton);
    ASSERT_TRUE(form.isSaving());

    // While saving: every control is disabled and nothing closes the form.
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(form.editor(QStringLiteral("region"))->isEnabled());
    EXPECT_FALSE(form.cancelButton()->isEnabled());
    EXPECT_FALSE(form.submitButton()->isEnabled());
    QTest::keyClick(&form, Qt::Key_Escape);
    form.close();
    form.reject();
    EXPECT_TRUE(form.isVisible());

    submit.held = false;
    ASSERT_TRUE(waitUntil([&] { return !form.isSaving(); }));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.errorText(), QStringLiteral("Name taken"));
    auto *error = form.findChild<QLabel *>(QStringLiteral("workspace-admin-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_GT(error->palette().color(QPalette::WindowText).red(), 150);
    EXPECT_EQ(name->text(), QStringLiteral("Acme"));
    EXPECT_EQ(submit.lastBody->value(QStringLiteral("region")), WorkspaceAdminJSON::string(QStringLiteral("us")));

    // The next attempt clears the error while it runs and closes on success.
    submit.failure = nullptr;
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(form.isSaving());
    EXPECT_EQ(form.errorText(), QString());
    submit.held = false;
    ASSERT_TRUE(waitUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(submit.calls, 2);
}

TEST(WorkspaceAdminActionFormTest, AnInvitationSavedOrACancellationClosesTheFormAsASuccess)
{
    const std::function<void()> outcomes[] = {
        [] { throw WorkspaceAdminError::invitationSaved(); },
        [] { throw CancellationError(); },
    };
    for (const auto &outcome : outcomes) {
        HeldSubmit submit;
        submit.failure = outcome;
        submit.held = false;
        WorkspaceAdminActionForm form(renameAction(), submit.operation());
        form.show();
        qobject_cast<QLineEdit *>(form.editor(QStringLiteral("name")))->setText(QStringLiteral("Acme"));
        form.save();
        ASSERT_TRUE(waitUntil([&] { return !form.isVisible(); }));
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.errorText(), QString());
    }
}

TEST(WorkspaceAdminActionFormTest, ReturnOnAnInvalidFormDoesNothingAndTheWarningShowsAtOnce)
{
    HeldSubmit submit;
    WorkspaceAdminActionForm form(renameAction(), submit.operation());
    form.show();
    auto *name = qobject_cast<QLineEdit *>(form.editor(QStringLiteral("name")));
    QTest::keyClick(name, Qt::Key_Return);
    processEventsFor(20ms);
    EXPECT_EQ(submit.calls, 0);
    EXPECT_FALSE(form.submitButton()->isEnabled());

    name->setText(QStringLiteral("abcdef"));
    EXPECT_TRUE(form.warningLabel(QStringLiteral("name"))->isVisible());
    EXPECT_EQ(form.warningLabel(QStringLiteral("name"))->text(), QStringLiteral("Use 5 characters or fewer."));
    EXPECT_FALSE(form.submitButton()->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    processEventsFor(20ms);
    EXPECT_EQ(submit.calls, 0);
    name->setText(QStringLiteral("abcde"));
    EXPECT_FALSE(form.warningLabel(QStringLiteral("name"))->isVisible());
    EXPECT_TRUE(form.submitButton()->isEnabled());

    // Escape cancels while nothing is being saved.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(WorkspaceAdminActionFormTest, TheFirstTextFieldHasTheFocusAndAnAllPickerFormFocusesNoField)
{
    HeldSubmit submit;
    WorkspaceAdminActionForm form(renameAction(), submit.operation());
    form.show();
    processEventsFor(20ms);
    EXPECT_EQ(form.focusWidget(), form.editor(QStringLiteral("name")));

    WorkspaceAdminAction pickers = renameAction();
    pickers.fields.removeLast();
    WorkspaceAdminActionForm pickerForm(pickers, submit.operation());
    pickerForm.show();
    processEventsFor(20ms);
    EXPECT_NE(pickerForm.focusWidget(), pickerForm.editor(QStringLiteral("region")));
    EXPECT_EQ(qobject_cast<QLineEdit *>(pickerForm.focusWidget()), nullptr);
    EXPECT_EQ(qobject_cast<QComboBox *>(pickerForm.focusWidget()), nullptr);
}
