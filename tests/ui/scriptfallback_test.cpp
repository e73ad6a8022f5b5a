// Names in scripts that Qt shapes with OpenType tables (the translation menu's Indic, Sinhala and
// Khmer languages) find an installed font at once: with none, Qt loads every family on the system in
// turn at their first layout, freezing the window and printing a line per family and script. Qt still
// says once per script that the interface's own family (Inter) has no tables for it.

#include "ui/design/theme.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QTextLayout>

namespace quendel {
namespace {

class ScriptFallbackTest : public test::ThemeTest {};

QStringList *capturedMessages = nullptr;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedMessages)
        capturedMessages->append(message);
}

TEST_F(ScriptFallbackTest, TheFirstLayoutOfANameInEachShapedScriptProbesNoOtherFamily)
{
    // Dhivehi (Thaana) is left out: no Debian font covers it but Noto, which would also become the
    // desktop's default family.
    const struct {
        const char *language;
        const char *name;
    } names[] = {
        {"hi", "हिन्दी"}, {"bn", "বাংলা"}, {"pa", "ਪੰਜਾਬੀ"}, {"gu", "ગુજરાતી"}, {"ta", "தமிழ்"}, {"te", "తెలుగు"},
        {"kn", "ಕನ್ನಡ"},  {"ml", "മലയാളം"}, {"si", "සිංහල"}, {"km", "ភាសាខ្មែរ"},
    };
    for (const auto &entry : names) {
        SCOPED_TRACE(entry.language);
        QStringList messages;
        capturedMessages = &messages;
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        // A size no other test lays text out at, so the fallback fonts are looked up afresh.
        QFont font = QApplication::font();
        font.setPixelSize(37);
        QTextLayout layout(QString::fromUtf8(entry.name), font);
        layout.beginLayout();
        layout.createLine().setLineWidth(400);
        layout.endLayout();
        qInstallMessageHandler(previous);
        capturedMessages = nullptr;
        const QString ownFamily = QStringLiteral("\"%1\"").arg(font.family());
        QStringList probed;
        for (const QString &message : std::as_const(messages))
            if (!message.contains(ownFamily))
                probed << message;
        EXPECT_TRUE(probed.isEmpty()) << probed.size() << " families probed, the first: " << probed.value(0).toStdString();
    }
}

} // namespace
} // namespace quendel
