/*
 * Presents a Markdown view to Qt's accessibility layer as a tree two levels deep: the view at the
 * root and its blocks as leaves. Qt reaches the root through the installed factory; the root makes
 * a leaf the first time its index is asked for and keeps its id. A leaf stores just the view and
 * an index, so role, text and rectangle are read from the view at each call and follow a changed
 * text without any update here.
 */
#include "markdown/transcriptmarkdownviewaccessible.h"

#include "markdown/transcriptmarkdownview.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace quendel {

namespace {

QAccessible::Role roleOf(MarkdownBlock::Kind kind)
{
    switch (kind) {
    case MarkdownBlock::Kind::Heading: return QAccessible::Heading;
    case MarkdownBlock::Kind::ListItem: return QAccessible::ListItem;
    case MarkdownBlock::Kind::Table: return QAccessible::Table;
    case MarkdownBlock::Kind::Divider: return QAccessible::Separator;
    // Text, quotes and code leave the switch for the static text role. There is no default case,
    // so a compiler that checks enum switches can point out a kind added later.
    case MarkdownBlock::Kind::Text:
    case MarkdownBlock::Kind::Quote:
    case MarkdownBlock::Kind::Code: break;
    }
    return QAccessible::StaticText;
}

/// One block of a view; it has no object of its own, so it asks the view for everything.
class MarkdownBlockAccessible : public QAccessibleInterface {
public:
    MarkdownBlockAccessible(TranscriptMarkdownView *view, int index) : m_view(view), m_index(index) {}

    // A client may hold a leaf after the view is destroyed or its text got shorter: with 3 blocks
    // left, the leaf for index 3 is invalid. The methods that read a block check this first.
    bool isValid() const override { return m_view && m_index < m_view->blocks().size(); }
    QObject *object() const override { return nullptr; }
    // The window handle is null until the top-level widget has a native window.
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override
    {
        return isValid() ? roleOf(m_view->blocks().at(m_index).kind) : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !isValid() || !m_view->isVisible();
        return state;
    }
    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Name && isValid() ? m_view->blockText(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Rounds outwards so the whole block is covered: a block from y 10.4 to 30.2 is reported
        // from 10 to 31, 21 px high.
        const QRect block = m_view->blockRect(m_index).toAlignedRect();
        return QRect(m_view->mapToGlobal(block.topLeft()), block.size());
    }

private:
    QPointer<TranscriptMarkdownView> m_view;
    int m_index;
};

/// The view: its whole text as the name, its blocks as children.
class TranscriptMarkdownViewAccessible : public QAccessibleWidget {
public:
    explicit TranscriptMarkdownViewAccessible(TranscriptMarkdownView *view) : QAccessibleWidget(view, QAccessible::StaticText) {}
    ~TranscriptMarkdownViewAccessible() override
    {
        // The leaves have no QObject whose destruction would make Qt drop them, so the root
        // deletes what it registered.
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text type) const override
    {
        // An accessible name set on the widget wins over the text.
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return view()->plainText();
        return QAccessibleWidget::text(type);
    }
    int childCount() const override { return int(view()->blocks().size()); }
    QAccessibleInterface *child(int index) const override
    {
        // Checked against the present count, so a leaf kept from a longer text is not handed out
        // while its index is past the end; its entry stays for when the text grows again.
        if (index < 0 || index >= childCount())
            return nullptr;
        // Children are made once per index and kept: clients hold on to them between calls.
        if (const auto it = m_children.constFind(index); it != m_children.cend())
            return QAccessible::accessibleInterface(*it);
        auto *block = new MarkdownBlockAccessible(view(), index);
        // Registering hands ownership of the leaf to Qt, which is why the id is stored and not the
        // pointer.
        m_children.insert(index, QAccessible::registerAccessibleInterface(block));
        return block;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
            if (QAccessible::accessibleInterface(*it) == child)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Accessibility works in screen coordinates and `blockRect` in those of the view. A point
        // in the gap between two blocks matches none and gives null.
        const QPointF point = view()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (view()->blockRect(i).contains(point))
                return child(i);
        }
        return nullptr;
    }

private:
    TranscriptMarkdownView *view() const { return static_cast<TranscriptMarkdownView *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface *accessibleFactory(const QString &, QObject *object)
{
    auto *view = qobject_cast<TranscriptMarkdownView *>(object);
    // Null for any other object lets Qt go on to its other factories.
    return view ? new TranscriptMarkdownViewAccessible(view) : nullptr;
}

} // namespace

void installMarkdownViewAccessibility()
{
    // The static's initialiser runs at the first call; later calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace quendel
