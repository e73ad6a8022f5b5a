#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// One item of a request's query: a name and, unless it is a bare flag, a value.
struct QueryItem {
    QString name;
    std::optional<QString> value;

    bool operator==(const QueryItem &) const = default;
};

using QueryItems = QList<QueryItem>;

} // namespace quendel
