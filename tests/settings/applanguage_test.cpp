// The application language row: its name from ICU and the desktop's language settings launcher.

#include "settings/applanguage.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// Checks the display name built from a translation code and a locale, and the search for a desktop
// language settings program. The launcher tests point PATH at a temporary folder holding only fake
// scripts, so programs installed on the machine cannot be found. The fixture saves PATH when it is
// constructed and puts it back in TearDown.
TEST(AppLanguage, IsNamedInTheCurrentLocaleWithCapitalisedWords)
{
    const struct {
        const char *translation;
        QLocale locale;
        QString expected;
    } cases[] = {
        {"", QLocale(QLocale::German, QLocale::Germany), QStringLiteral("Deutsch (Deutschland)")},
        {"", QLocale(QLocale::French, QLocale::France), QStringLiteral("Français (France)")},
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("English (United States)")},
        {"xq", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Xq")},
        // The C locale names no language, not "C": the texts are the application's English.
        {"", QLocale::c(), QStringLiteral("English")},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(appLanguageDisplayName(QString::fromLatin1(testCase.translation), testCase.locale), testCase.expected)
            << testCase.translation << " in " << testCase.locale.name().toStdString();
}

class DesktopLanguageSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { qputenv("PATH", savedPath); }

    void onlyOnPath(const QString &program)
    {
        if (!program.isEmpty()) {
            QFile script(folder.filePath(program));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            // The script records its own path and arguments in "ran". It still works with PATH cut
            // down to this folder, because /bin/sh is given by full path and echo is built into
            // the shell.
            script.write("#!/bin/sh\necho \"$0 $*\" > \"" + folder.filePath(QStringLiteral("ran")).toUtf8() + "\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", folder.path().toUtf8());
    }

    QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir folder;
};

TEST_F(DesktopLanguageSettingsTest, RunsAFoundLauncherWithItsFixedArguments)
{
    onlyOnPath(QStringLiteral("gnome-control-center"));
    const std::optional<DesktopLanguageSettings> launcher = DesktopLanguageSettings::find();
    ASSERT_TRUE(launcher.has_value());
    EXPECT_EQ(launcher->arguments, QStringList{QStringLiteral("region")});
    ASSERT_TRUE(launcher->open());
    QFile ran(folder.filePath(QStringLiteral("ran")));
    // The shell creates the file before echo writes to it, so waiting for existence alone could
    // read it empty.
    ASSERT_TRUE(test::waitUntil([&] { return ran.exists() && ran.size() > 0; }));
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    // $0 brings the temporary folder's path with it, so only the end of the line is fixed.
    EXPECT_TRUE(ran.readAll().trimmed().endsWith("gnome-control-center region"));
}

TEST_F(DesktopLanguageSettingsTest, NoneWithoutALauncher)
{
    onlyOnPath({});
    EXPECT_EQ(DesktopLanguageSettings::find(), std::nullopt);
    // The folder is the same as before; only the new script in it makes find() succeed.
    onlyOnPath(QStringLiteral("systemsettings"));
    ASSERT_TRUE(DesktopLanguageSettings::find().has_value());
    EXPECT_EQ(DesktopLanguageSettings::find()->arguments, QStringList{QStringLiteral("kcm_regionandlang")});
}

} // namespace
} // namespace quendel
