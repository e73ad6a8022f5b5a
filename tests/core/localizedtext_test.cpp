#include "core/localizedtext.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace quendel;

TEST(LocalizedText, FallsBackToTheEnglishDefault)
{
    EXPECT_EQ(localizedText(QStringLiteral("no.such.key"), QStringLiteral("Hello")), QStringLiteral("Hello"));
}

TEST(LocalizedText, FillsPlaceholdersInOrderAndByPosition)
{
    struct Case {
        QString format;
        QStringList arguments;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Server returned status %d while API call."), {QStringLiteral("404")},
         QStringLiteral("Server returned status 404 while API call.")},
        {QStringLiteral("%@ of %lld"), {QStringLiteral("a"), QStringLiteral("-25300")}, QStringLiteral("a of -25300")},
        {QStringLiteral("%2$@ then %1$@"), {QStringLiteral("x"), QStringLiteral("y")}, QStringLiteral("y then x")},
        {QStringLiteral("%2 before %1, code %d"), {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("7")},
         QStringLiteral("y before x, code 7")},
        {QStringLiteral("100%% done"), {}, QStringLiteral("100% done")},
        {QStringLiteral("missing %@"), {}, QStringLiteral("missing %@")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillPlaceholders(c.format, c.arguments), c.expected) << c.format.toStdString();
}

namespace {
class GermanTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QByteArray(context) == "Quendel" && QByteArray(source) == "greeting.key")
            return QStringLiteral("Hallo %@");
        return {};
    }
    bool isEmpty() const override { return false; }
};
} // namespace

TEST(LocalizedText, UsesAnInstalledTranslation)
{
    GermanTranslator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(localizedText(QStringLiteral("greeting.key"), QStringLiteral("Hello %@"), {QStringLiteral("Ada")}),
              QStringLiteral("Hallo Ada"));
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(localizedText(QStringLiteral("greeting.key"), QStringLiteral("Hello %@"), {QStringLiteral("Ada")}),
              QStringLiteral("Hello Ada"));
}
