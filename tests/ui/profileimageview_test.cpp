// The profile picture: placeholder, loads through the cache, and no placeholder flash on a memory hit.

#include "ui/account/imagecache.h"
#include "ui/account/profileimageview.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "uitestsupport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

namespace quendel {
namespace {

using standin::Gate;
using standin::Reply;
using standin::StandinServer;

// PNG is lossless and the image has no alpha, so a pixel read back later can be compared with the
// colour given here almost exactly.
QByteArray png(const QColor &colour, QSize size = {32, 32})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ProfileImageViewTest : public test::ThemeTest {
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_TRUE(server.listen());
        // Each test gets its own cache on its own temporary folder, so no picture loaded by
        // another test can turn an expected miss into a hit. Being declared last, the cache is
        // destroyed before the folder and the server.
        cache = std::make_unique<ImageCache>(folder.path());
    }
    QUrl address(const QString &path) const { return server.baseUrl().resolved(QUrl(path)); }

    StandinServer server;
    QTemporaryDir folder;
    std::unique_ptr<ImageCache> cache;
};

TEST_F(ProfileImageViewTest, PlaceholderShowsInitialsOrThePersonSymbol)
{
    // Builds a new view for each call, so nothing carries over from one set of initials to the
    // next.
    const auto draw = [&](const QString &initials) {
        ProfileImageView view(40, nullptr, cache.get());
        view.setInitials(initials);
        return test::render(view);
    };
    const QImage blank = draw(QStringLiteral(" \n "));
    const QImage empty = draw(QString());
    const QImage letters = draw(QStringLiteral("AB"));
    const QImage spaced = draw(QStringLiteral(" AB"));
    const QColor accent = palette::workspaceAccentColor.resolve(ColorScheme::Light);

    EXPECT_EQ(blank, empty) << "white space alone draws the person symbol";
    EXPECT_NE(blank, letters);
    EXPECT_NE(spaced, letters) << "initials are drawn with their spaces";
    EXPECT_EQ(blank.pixelColor(20, 3), accent);
    EXPECT_EQ(blank.pixelColor(0, 0).alpha(), 0) << "clipped to a circle";
    EXPECT_GT(test::inkPixels(blank, accent), 20);
    EXPECT_GT(test::inkPixels(letters, accent), 20);
}

TEST_F(ProfileImageViewTest, LoadsThePictureAndKeepsThePlaceholderOnFailure)
{
    server.on("GET", "/me.png", Reply::text(200, png(Qt::red, {64, 32}), "image/png"));
    server.on("GET", "/gone.png", Reply::html(404, "<p>gone</p>"));
    ProfileImageView view(40, nullptr, cache.get());
    view.setInitials(QStringLiteral("AB"));
    view.setUrl(address(QStringLiteral("/gone.png")));
    ASSERT_TRUE(server.waitForRequests(1));
    // The server having seen the request does not mean the reply has reached the view, so it gets
    // time to arrive before the picture is found missing.
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(view.hasImage());

    view.setUrl(address(QStringLiteral("/me.png")));
    ASSERT_TRUE(test::waitUntil([&] { return view.hasImage(); }));
    // A wide picture fills the circle, cut at the sides, not squeezed.
    const QImage drawn = test::render(view);
    // The 64×32 picture has to be scaled to 80×40 to cover the 40-point view, losing 20 at each
    // side. Fitted whole it would be 40×20 and cover only y = 10 to 30, leaving y = 2 without red.
    EXPECT_TRUE(test::near(drawn.pixelColor(20, 20), Qt::red, 2));
    EXPECT_TRUE(test::near(drawn.pixelColor(20, 2), Qt::red, 2));
}

TEST_F(ProfileImageViewTest, AMemoryHitReplacesThePictureWithNoPlaceholderBetween)
{
    server.on("GET", "/a.png", Reply::text(200, png(Qt::red), "image/png"));
    server.on("GET", "/b.png", Reply::text(200, png(Qt::blue), "image/png"));
    server.on("GET", "/c.png", Reply::text(200, png(Qt::green), "image/png"));
    const QUrl a = address(QStringLiteral("/a.png"));
    const QUrl b = address(QStringLiteral("/b.png"));
    // Loads the second picture ahead of the view, so that the later switch to it finds it in
    // memory.
    test::await(cache->loadImage(b));

    ProfileImageView view(40, nullptr, cache.get());
    view.setUrl(a);
    ASSERT_TRUE(test::waitUntil([&] { return view.hasImage(); }));

    QList<bool> shown;
    QObject::connect(&view, &ProfileImageView::imageChanged, [&] { shown << view.hasImage(); });
    view.setUrl(b);
    // No events are processed after setUrl(), so the one recorded change was signalled within that
    // call. A cleared view in between would have added a false before it.
    EXPECT_EQ(shown, QList<bool>{true}) << "straight from one picture to the other";

    // A miss clears first, then shows the new picture.
    shown.clear();
    view.setUrl(address(QStringLiteral("/c.png")));
    ASSERT_TRUE(test::waitUntil([&] { return view.hasImage(); }));
    EXPECT_EQ(shown, (QList<bool>{false, true}));
}

TEST_F(ProfileImageViewTest, AResultForAReplacedAddressIsDropped)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/old.png", Reply::text(200, png(Qt::red), "image/png").heldBy(gate));
    server.on("GET", "/new.png", Reply::text(200, png(Qt::blue), "image/png"));
    ProfileImageView view(40, nullptr, cache.get());
    view.setUrl(address(QStringLiteral("/old.png")));
    // The old download must be under way before its address is replaced, or there would be no late
    // result to drop.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    view.setUrl(address(QStringLiteral("/new.png")));
    ASSERT_TRUE(test::waitUntil([&] { return view.hasImage(); }));
    // Released only once the new picture is shown, so the old reply is certain to come last, the
    // order in which it could overwrite the new one.
    gate->release();
    // The old download still completes and fills the cache …
    ASSERT_TRUE(test::waitUntil([&] { return cache->cachedImage(address(QStringLiteral("/old.png"))).has_value(); }));
    // The cache may hold the old picture before the view is told of it, so a late notification
    // gets time to arrive.
    test::processEventsFor(std::chrono::milliseconds(100));
    // … but the view keeps the new picture.
    EXPECT_TRUE(test::near(view.image().pixelColor(5, 5), Qt::blue, 2));
}

} // namespace
} // namespace quendel
