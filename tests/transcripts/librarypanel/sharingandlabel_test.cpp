// Small pieces of the panel's surroundings: the mail address of "Email link" and the toolbar's
// record button label.

#include "transcripts/librarypanel/emaillinkcomposer.h"
#include "transcripts/librarypanel/recordbuttonlabel.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// The subject holds &, ?, # and +, which all have a meaning of their own in an address. The body
// already holds %3F, which must come back as those three characters and not as a question mark.
TEST(EmailLinkComposer, MailAddressKeepsSubjectAndBodyWhole)
{
    const QString subject = QStringLiteral("Q&A: pricing? #2 + notes");
    const QString body = QStringLiteral("https://app.example.com/a%3Fb?workspace_uuid=team-1");
    const QUrl address = EmailLinkComposer::mailtoAddress(subject, body);
    ASSERT_TRUE(address.isValid());
    EXPECT_EQ(address.scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(address.path().isEmpty());
    // Kept encoded, so the split below cuts only at real separators and not at the subject's own
    // &.
    const QString query = address.query(QUrl::FullyEncoded);
    const QStringList items = query.split(QLatin1Char('&'));
    ASSERT_EQ(items.size(), 2) << query.toStdString();
    // Skips the 8 characters of "subject=", and the next line the 5 of "body=". This decoding
    // leaves + alone, so a space written as + would fail the comparison.
    EXPECT_EQ(QUrl::fromPercentEncoding(items[0].mid(8).toUtf8()), subject);
    EXPECT_EQ(QUrl::fromPercentEncoding(items[1].mid(5).toUtf8()), body);
}

TEST(RecordButtonLabel, ShowsItsTitleAsGivenWithDigitsOfOneWidth)
{
    RecordButtonLabel label;
    label.setTitle(QStringLiteral("recording.start"));
    EXPECT_EQ(label.title(), QStringLiteral("recording.start")) << "a title that looks like a key is not looked up";
    EXPECT_EQ(label.symbolName(), QStringLiteral("record.circle"));
    label.setRecording(true);
    EXPECT_EQ(label.symbolName(), QStringLiteral("stop.fill"));

    label.setTitle(QStringLiteral("11:11"));
    // In many fonts a 1 is narrower than a 0. Equal widths here mean that a running time does not
    // make the button change its size.
    const int ones = label.sizeHint().width();
    label.setTitle(QStringLiteral("00:08"));
    EXPECT_EQ(label.sizeHint().width(), ones);
    EXPECT_EQ(label.sizeHint().height(), 22);
}

} // namespace
} // namespace quendel
