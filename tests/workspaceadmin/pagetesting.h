#pragma once

#include "workspaceadmin/workspaceadminaction.h"
#include "workspaceadmin/workspaceadminpagecontent.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace quendel::test {

inline WorkspaceAdminJSON json(const char *text)
{
    return WorkspaceAdminJSON::parse(QByteArray(text));
}

inline QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

inline QList<QPair<QString, QString>> choices(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    QList<QPair<QString, QString>> list;
    for (const auto &[value, label] : pairs)
        list.append({QString::fromUtf8(value), QString::fromUtf8(label)});
    return list;
}

inline WorkspaceAdminValues values(std::initializer_list<std::pair<const char *, QString>> pairs)
{
    WorkspaceAdminValues map;
    for (const auto &[key, value] : pairs)
        map.insert(QString::fromUtf8(key), value);
    return map;
}

/// The page input for `role` with `data` entries given as JSON texts.
inline WorkspaceAdminPageInput pageInput(const char *role, std::initializer_list<std::pair<const char *, const char *>> data,
                                         bool locked = false)
{
    WorkspaceAdminPageInput input;
    input.role = QString::fromUtf8(role);
    input.workspaceID = QStringLiteral("w-1");
    input.locked = locked;
    input.data.insert(QStringLiteral("workspace"), json(R"({"uuid":"w-1","name":"Acme","data_region":"eu"})"));
    for (const auto &[key, text] : data)
        input.data.insert(QString::fromUtf8(key), json(text));
    return input;
}

/// Every button of `content` as "Title" (section buttons) or "Title@row id", optionally only the enabled ones.
inline QStringList buttonTitles(const WorkspaceAdminPageContent &content, bool enabledOnly = false)
{
    QStringList titles;
    for (const auto &section : content) {
        for (const auto &button : section.buttons)
            if (!enabledOnly || button.enabled)
                titles.append(button.title);
        for (const auto &row : section.rows)
            for (const auto &button : row.buttons)
                if (!enabledOnly || button.enabled)
                    titles.append(button.title + QLatin1Char('@') + row.id);
    }
    return titles;
}

/// The labelled rows of `section` as "Label=value".
inline QStringList labelledValues(const WorkspaceAdminPageSection &section)
{
    QStringList lines;
    for (const auto &row : section.rows)
        if (row.labelled)
            lines.append(row.title + QLatin1Char('=') + row.value);
    return lines;
}

/// The action of the button titled `title` (on the row `rowID` when given).
inline WorkspaceAdminAction actionOf(const WorkspaceAdminPageContent &content, const QString &title, const QString &rowID = {})
{
    for (const auto &section : content) {
        for (const auto &button : section.buttons)
            if (rowID.isEmpty() && button.title == title)
                return button.action;
        for (const auto &row : section.rows)
            for (const auto &button : row.buttons)
                if (row.id == rowID && button.title == title)
                    return button.action;
    }
    ADD_FAILURE() << "no button " << title.toStdString();
    return {};
}

/// The body the form sends for `action` with its fields at their initial values.
inline QByteArray initialBody(const WorkspaceAdminAction &action, const QString &confirmation = {})
{
    WorkspaceAdminValues initial;
    for (const auto &field : action.fields)
        initial.insert(field.id, field.value);
    return WorkspaceAdminJSON::encode(workspaceadminform::requestBody(action, initial, confirmation));
}

} // namespace quendel::test
