// Which clicked links of an answer open a citation, and which are left to the desktop.

#include "ask/screen/citationlink.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace quendel {
namespace {

ask::AskCitation citation(qint64 number)
{
    ask::AskCitation cited;
    cited.number = number;
    cited.title = QStringLiteral("Source %1").arg(number);
    return cited;
}

TEST(CitationLinkTest, OnlyACitationLinkWithTheNumberOfOneOfTheAnswersCitationsResolves)
{
    const QList<ask::AskCitation> citations{citation(1), citation(2)};
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"quendel-citation://2", 2},
        {"quendel-citation://+2", 2},
        {"quendel-citation://2/", 2},
        {"quendel-citation://9", std::nullopt},
        {"quendel-citation://x", std::nullopt},
        {"quendel-citation://", std::nullopt},
        {"quendel-citation://-", std::nullopt},
        {"quendel-citation://1.5", std::nullopt},
        {"quendel-citation://99999999999999999999", std::nullopt},
        {"Quendel-Citation://2", std::nullopt},
        {"https://example.com/2", std::nullopt},
        {"2", std::nullopt},
    };
    for (const auto &[link, number] : cases) {
        const auto found = citationForLink(QString::fromUtf8(link), citations);
        EXPECT_EQ(found ? std::optional(found->number) : std::nullopt, number) << link;
    }
    EXPECT_FALSE(citationForLink(QStringLiteral("quendel-citation://1"), {}));
}

/// Takes the addresses the desktop is asked to open.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks()
    {
        for (const char *scheme : schemes)
            QDesktopServices::setUrlHandler(QString::fromUtf8(scheme), this, "open");
    }
    ~OpenedLinks() override
    {
        for (const char *scheme : schemes)
            QDesktopServices::unsetUrlHandler(QString::fromUtf8(scheme));
    }
    QStringList opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url.toString(); }

private:
    static constexpr const char *schemes[] = {"https", "http", "mailto", "file", "javascript", "quendel-citation"};
};

TEST(CitationLinkTest, OnlyWebAndMailAddressesReachTheDesktop)
{
    OpenedLinks desktop;
    for (const char *link : {"https://example.com/notes", "mailto:dana@example.com", "file:///etc/passwd",
                             "javascript:alert(1)", "quendel-citation://9", "relative/path"})
        openAnswerLink(QString::fromUtf8(link));
    EXPECT_EQ(desktop.opened, (QStringList{QStringLiteral("https://example.com/notes"), QStringLiteral("mailto:dana@example.com")}));
}

} // namespace
} // namespace quendel

#include "citationlink_test.moc"
