#pragma once

#include "ui/navigation/sidebarlibrarycontent.h"

#include <QListWidget>

namespace quendel::test {

/// A library whose list is a plain list of `titles`; it counts the lists it made.
class FakeSidebarLibrary : public SidebarLibraryContent {
public:
    QWidget *makeList() override
    {
        ++listsMade;
        auto *list = new QListWidget;
        list->setObjectName(QStringLiteral("libraryList"));
        list->setFrameShape(QFrame::NoFrame);
        list->addItems(titles);
        list->viewport()->setAutoFillBackground(false);
        return list;
    }

    QStringList titles;
    int listsMade = 0;
};

} // namespace quendel::test
