#pragma once

#include "ui/navigation/sidebarlibrarycontent.h"

#include <QCoreApplication>
#include <QLabel>

namespace quendel::test {

/// A library with `count` transcripts, each row 40 high, and named placeholder widgets.
class FakeSidebarLibrary : public SidebarLibraryContent {
public:
    QWidget *makeLibrarySection() override { return named(QStringLiteral("librarySection")); }
    QWidget *makeRecentHeaderLabel() override { return new QLabel(QStringLiteral("Recent")); }
    QWidget *makeLoadingView() override { return named(QStringLiteral("loadingView")); }
    QWidget *makeEmptyState() override { return named(QStringLiteral("emptyState")); }
    int visibleTranscriptCount() const override { return count; }
    QWidget *makeTranscriptRow(int index) override
    {
        auto *row = named(QStringLiteral("row%1").arg(index));
        row->setFixedHeight(40);
        return row;
    }
    bool isLoading() const override { return loading; }
    bool hasMore() const override { return more; }
    QWidget *makeLoadMoreIndicator() override { return named(QStringLiteral("loadMoreIndicator")); }
    void loadMore() override { ++loadMoreCalls; }
    std::optional<QString> errorText() const override { return error; }

    /// Announces the change and lets the rebuilt rows show.
    void update()
    {
        Q_EMIT changed();
        QCoreApplication::processEvents();
    }

    int count = 0;
    bool loading = false;
    bool more = false;
    std::optional<QString> error;
    int loadMoreCalls = 0;

private:
    static QWidget *named(const QString &name)
    {
        auto *widget = new QLabel(name);
        widget->setObjectName(name);
        return widget;
    }
};

} // namespace quendel::test
