#include "componentgallery.h"

#include "ui/account/imagecache.h"
#include "ui/account/profileimageview.h"
#include "ui/design/activityindicator.h"
#include "ui/design/animatedthinkingtext.h"
#include "ui/design/iconfont.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"
#include "ui/design/workspacecomposersurface.h"
#include "ui/design/workspaceseparator.h"
#include "ui/design/workspacesidebarbackground.h"
#include "ui/design/workspacesurface.h"
#include "ui/shell/workspacecollectionrow.h"
#include "ui/shell/workspacerailbutton.h"
#include "ui/shell/workspacesidebaritem.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendel::test {

namespace {

const QUrl pictureUrl(QStringLiteral("https://pictures.invalid/ada.png"));

/// Shows the hover look without a pointer.
void pretendHovered(QWidget *widget)
{
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(widget, &enter);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::uiFont(11, QFont::Medium));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

/// Sidebar rows drawn one below the other, as the sidebar's list draws them.
class SidebarRows : public QWidget {
public:
    SidebarRows(QList<WorkspaceSidebarItem> items, QWidget *parent)
        : QWidget(parent)
        , m_items(std::move(items))
    {
        setFixedHeight(int(m_items.size()) * (WorkspaceSidebarItem::height + spacing));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (qsizetype at = 0; at < m_items.size(); ++at)
            m_items[at].paint(painter,
                              QRect(0, int(at) * (WorkspaceSidebarItem::height + spacing), width(),
                                    WorkspaceSidebarItem::height),
                              Theme::shared().scheme());
    }

private:
    static constexpr int spacing = 2;
    QList<WorkspaceSidebarItem> m_items;
};

/// A titled group of the gallery.
QWidget *section(const QString &title, QWidget *content)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *heading = new QLabel(title, box);
    heading->setFont(Theme::uiFont(13, QFont::DemiBold));
    layout->addWidget(heading);
    layout->addWidget(content);
    return box;
}

/// A portrait picture so the circle's crop shows.
QByteArray picture()
{
    QImage image(120, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(0x3465BE));
    sky.setColorAt(1, QColor(0x67CBA5));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(0xDCB775));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(60, 62), 26, 26);
    painter.drawRoundedRect(QRectF(22, 100, 76, 80), 30, 30);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

ComponentGallery::ComponentGallery(const QString &cacheFolder, QWidget *parent)
    : QWidget(parent)
    , m_cache(std::make_unique<ImageCache>(cacheFolder))
    , m_clock(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(1850LL * 1000 + 700))
{
    QDir().mkpath(cacheFolder);
    QFile file(m_cache->diskFilePath(pictureUrl));
    if (file.open(QIODevice::WriteOnly))
        file.write(picture());
    file.close();

    setWindowTitle(QStringLiteral("Component gallery"));
    setAutoFillBackground(true);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 24, 0);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(22);
    // The sidebar and the rail side by side, as the window's two kinds of navigation.
    auto *navigation = new QWidget(this);
    auto *navigationLayout = new QHBoxLayout(navigation);
    navigationLayout->setContentsMargins(0, 0, 0, 0);
    navigationLayout->setSpacing(0);
    navigationLayout->addWidget(makeSidebar());
    auto *divider = new WorkspaceSeparator(navigation);
    divider->setFixedSize(1, QWIDGETSIZE_MAX);
    divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    navigationLayout->addWidget(divider);
    navigationLayout->addWidget(makeRail());
    grid->addWidget(navigation, 0, 0, 5, 1);
    grid->addWidget(section(QStringLiteral("Surfaces"), makeSurfaces()), 0, 1);
    grid->addWidget(section(QStringLiteral("Action buttons and standard controls"), makeButtons()), 1, 1);
    grid->addWidget(section(QStringLiteral("Account, activity and thinking"), makeAccount()), 2, 1);
    grid->addWidget(section(QStringLiteral("Symbols"), makeSymbols()), 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    // The gallery's first row starts 24 below the top, like the other sections' margins.
    grid->itemAtPosition(0, 1)->widget()->setContentsMargins(0, 24, 0, 0);
}

ComponentGallery::~ComponentGallery() = default;

bool ComponentGallery::isReady() const
{
    for (auto *view : m_pictures) {
        if (!static_cast<ProfileImageView *>(view)->hasImage())
            return false;
    }
    return true;
}

QWidget *ComponentGallery::makeSidebar()
{
    auto *sidebar = new WorkspaceSidebarBackground;
    sidebar->setFixedWidth(260);
    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(8, 24, 8, 12);
    layout->setSpacing(2);

    const auto item = [](const QString &title, const QString &symbol, bool selected, bool isAI, qreal hover = 0,
                         const QString &count = {}) {
        WorkspaceSidebarItem made;
        made.title = title;
        made.selected = selected;
        made.isAI = isAI;
        made.hover = hover;
        made.icon = WorkspaceSidebarItem::symbol(symbol);
        if (!count.isEmpty()) {
            made.trailing = WorkspaceSidebarItem::text(count);
            made.trailingWidth = WorkspaceSidebarItem::textWidth(count);
        }
        return made;
    };
    const auto collection = [](CollectionRowContent content, bool selected, qreal hover = 0) {
        return WorkspaceCollectionRow{std::move(content), selected, hover, WorkspaceSidebarItem::symbol(QStringLiteral("folder"))}
            .item();
    };
    layout->addWidget(new SidebarRows({item(QStringLiteral("Ask"), QStringLiteral("sparkles"), false, true),
                                       item(QStringLiteral("Ask (selected)"), QStringLiteral("sparkles"), true, true)},
                                      sidebar));
    layout->addSpacing(8);
    layout->addWidget(new WorkspaceSeparator(sidebar));
    layout->addSpacing(8);
    layout->addWidget(new SidebarRows(
        {item(QStringLiteral("All Transcripts"), QStringLiteral("doc.text"), true, false, 0, QStringLiteral("1,234")),
         item(QStringLiteral("Favourites (hovered)"), QStringLiteral("star"), false, false, 1),
         item(QStringLiteral("A collection title far too long to fit the sidebar's width"), QStringLiteral("tray"), false,
              false),
         collection({QStringLiteral("Customer calls"), std::nullopt, 1234, QStringLiteral("Ada")}, false),
         collection({QStringLiteral("Selected"), true, 42, std::nullopt}, true),
         collection({QStringLiteral("Hovered, editable"), true, 7, std::nullopt}, false, 1),
         collection({QStringLiteral("Hovered, read-only"), false, 9, std::nullopt}, false, 1),
         collection({QStringLiteral("Untitled collection"), std::nullopt, std::nullopt, std::nullopt}, false)},
        sidebar));
    layout->addStretch();
    return sidebar;
}

QWidget *ComponentGallery::makeRail()
{
    auto *rail = new WorkspaceSidebarBackground;
    rail->setFixedWidth(60);
    auto *layout = new QVBoxLayout(rail);
    layout->setContentsMargins(8, 24, 8, 12);
    layout->setSpacing(6);
    layout->addWidget(new WorkspaceRailButton(QStringLiteral("Library"), QStringLiteral("folder"), true, false, rail));
    auto *hovered = new WorkspaceRailButton(QStringLiteral("Search"), QStringLiteral("magnifyingglass"), false, false, rail);
    layout->addWidget(hovered);
    pretendHovered(hovered);
    layout->addWidget(new WorkspaceRailButton(QStringLiteral("Ask"), QStringLiteral("sparkles"), false, true, rail));
    layout->addWidget(new WorkspaceRailButton(QStringLiteral("Ask"), QStringLiteral("sparkles"), true, true, rail));
    layout->addWidget(new WorkspaceRailButton(QStringLiteral("Calendar"), QStringLiteral("calendar"), false, false, rail));
    layout->addStretch();
    auto *profile = new ProfileImageView(32, rail, m_cache.get());
    profile->setInitials(QStringLiteral("AL"));
    profile->setUrl(pictureUrl);
    m_pictures << profile;
    layout->addWidget(profile, 0, Qt::AlignHCenter);
    return rail;
}

QWidget *ComponentGallery::makeSurfaces()
{
    auto *row = new QWidget;
    row->setFixedHeight(120);
    const auto place = [row](WorkspaceSurface *surface, int x, int width, const QString &text) {
        surface->setParent(row);
        surface->setGeometry(x, 0, width, 110);
        auto *label = caption(text, row);
        label->setGeometry(x + 14, 12, width - 28, 18);
        label->raise();
    };
    place(new WorkspaceSurface(12), 0, 200, QStringLiteral("Surface, radius 12"));
    place(new WorkspaceSurface(0), 216, 160, QStringLiteral("Radius 0"));
    place(new WorkspaceComposerSurface, 392, 240, QStringLiteral("Composer surface"));
    // A control over a surface receives its clicks.
    auto *field = new QLineEdit(row);
    field->setPlaceholderText(QStringLiteral("Ask about this transcript…"));
    field->setGeometry(406, 56, 212, 32);
    return row;
}

QWidget *ComponentGallery::makeButtons()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const QStringList states{QStringLiteral("Normal"), QStringLiteral("Pressed"), QStringLiteral("Disabled")};
    for (int primary = 0; primary < 2; ++primary) {
        for (int state = 0; state < 3; ++state) {
            auto *button = new WorkspaceActionButton(primary ? QStringLiteral("Connect") : QStringLiteral("Cancel"),
                                                     primary == 1, box);
            button->setDown(state == 1);
            button->setEnabled(state != 2);
            grid->addWidget(button, primary, state);
        }
        grid->addWidget(caption(primary ? QStringLiteral("primary") : QStringLiteral("secondary"), box), primary, 3);
    }
    auto *empty = new WorkspaceActionButton(QString(), false, box);
    grid->addWidget(empty, 0, 4);
    grid->addWidget(caption(QStringLiteral("empty: 80 × 34"), box), 1, 4);

    grid->addWidget(new QPushButton(QStringLiteral("Standard button"), box), 2, 0);
    auto *edit = new QLineEdit(box);
    edit->setPlaceholderText(QStringLiteral("Standard line edit"));
    grid->addWidget(edit, 2, 1, 1, 2);
    auto *selected = new QLineEdit(QStringLiteral("Selected text"), box);
    selected->selectAll();
    grid->addWidget(selected, 2, 3, 1, 2);
    grid->setColumnStretch(5, 1);
    return box;
}

QWidget *ComponentGallery::makeAccount()
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    const auto addProfile = [&](const QString &initials, bool withPicture, qreal size) {
        auto *view = new ProfileImageView(size, box, m_cache.get());
        view->setInitials(initials);
        if (withPicture) {
            view->setUrl(pictureUrl);
            m_pictures << view;
        }
        layout->addWidget(view, 0, Qt::AlignVCenter);
    };
    addProfile(QStringLiteral("AL"), false, 44);
    addProfile(QStringLiteral("  "), false, 44);
    addProfile(QStringLiteral("AL"), true, 44);
    addProfile(QStringLiteral("AL"), true, 28);
    layout->addSpacing(12);
    layout->addWidget(new ActivityIndicator(16, box), 0, Qt::AlignVCenter);
    layout->addWidget(new ActivityIndicator(24, box), 0, Qt::AlignVCenter);
    layout->addSpacing(12);
    layout->addWidget(new AnimatedThinkingText(m_clock, box), 0, Qt::AlignVCenter);
    auto *custom = new AnimatedThinkingText(m_clock, box);
    custom->setLabel(QStringLiteral("Searching transcripts"));
    layout->addWidget(custom, 0, Qt::AlignVCenter);
    layout->addStretch();
    return box;
}

QWidget *ComponentGallery::makeSymbols()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    const QColor ink = Theme::shared().color(palette::workspacePrimaryTextColor);
    QStringList names = symbols::names();
    names << QStringLiteral("not.a.symbol");
    constexpr int columns = 21;
    int index = 0;
    for (const auto &name : std::as_const(names)) {
        auto *cell = new QLabel(box);
        cell->setPixmap(symbols::icon(name, ink).pixmap(QSize(20, 20), devicePixelRatioF()));
        cell->setToolTip(name);
        cell->setFixedSize(26, 26);
        cell->setAlignment(Qt::AlignCenter);
        grid->addWidget(cell, index / columns, index % columns);
        ++index;
    }
    int row = index / columns + 1;
    int column = 0;
    for (const auto icon : allFontAwesomeIcons()) {
        auto *view = new FAIcon(icon, 18, box);
        view->setColor(Theme::shared().color(palette::workspaceAccentColor));
        grid->addWidget(view, row + column / columns, column % columns);
        ++column;
    }
    grid->setColumnStretch(columns, 1);
    return box;
}

} // namespace quendel::test
