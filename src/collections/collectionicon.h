#pragma once

#include <QList>
#include <QString>

namespace quendel {

/// A collection's icon: the icon-font class name stored in its `icon` ("fa-folder"), with the
/// label and the symbol drawn for it. Names outside the catalogue keep their stored text.
struct CollectionIcon {
    QString name;

    /// The thirty-two icons the editor offers, in its grid's order.
    static const QList<CollectionIcon> &all();
    /// The symbol drawn for a stored icon name: the catalogue's, else "folder".
    static QString systemImageName(const QString &name);

    /// The localized label; the stored name itself for a name outside the catalogue.
    QString label() const;
    QString systemImageName() const { return systemImageName(name); }

    bool operator==(const CollectionIcon &) const = default;
};

} // namespace quendel
