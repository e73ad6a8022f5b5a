// Fonts compiled into the program: registered where they lie, not copied to the heap.

#include "ui/design/resourcefont.h"
#include "uitestsupport.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QResource>
#include <malloc.h>

namespace quendel {
namespace {

class ResourceFontTest : public test::ThemeTest {};

/// Bytes the allocator has handed out, from its arenas and its own mappings.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST_F(ResourceFontTest, ACompiledInFontIsRegisteredWithoutACopyOfItsBytes)
{
    const QString path = QStringLiteral(":/ui/fonts/Inter-Bold.otf");
    const QResource resource(path);
    ASSERT_TRUE(resource.isValid());
    // Only a font stored as it is can be read in place.
    ASSERT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
    QFontDatabase::families(); // the database's own first filling is not the font's cost

    const std::size_t before = heapInUse();
    const int id = addResourceFont(path);
    const std::size_t grown = heapInUse() - std::min(heapInUse(), before);

    ASSERT_GE(id, 0);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Inter")));
    // A copy would add the whole file (about 270 KB); the database's own record of the font is far smaller.
    EXPECT_LT(grown, std::size_t(resource.size() / 2)) << "heap grew by " << grown << " bytes";
}

TEST_F(ResourceFontTest, AFontIsUsableWhereverItLies)
{
    struct Case {
        const char *path;
        bool registered;
    };
    const Case cases[] = {
        {":/ui/fonts/forkawesome-webfont.ttf", true},
        {"/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf", true},
        {":/ui/fonts/no-such-font.otf", false},
    };
    for (const Case &font : cases) {
        SCOPED_TRACE(font.path);
        const int id = addResourceFont(QString::fromLatin1(font.path));
        EXPECT_EQ(id >= 0, font.registered);
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        ASSERT_FALSE(families.isEmpty());
        // The font's tables are read from the bytes the database points at: an icon's glyph is found.
        QFont iconFont(families.first());
        iconFont.setPixelSize(24);
        EXPECT_TRUE(QFontMetrics(iconFont).inFont(QChar(0xf000)));
    }
}

} // namespace
} // namespace quendel
