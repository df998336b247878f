/*
 * Looks names up by scanning the list from the front, so of two entries whose names differ only in
 * case the first added wins; value() puts the handler ahead of that list.
 */
#include "platform/report/ReportVariables.h"

namespace report {

QStringList Variables::names() const
{
    QStringList names;
    for (const auto &entry : m_list)
        names << entry.first;
    return names;
}

QVariant Variables::listValue(const QString &name) const
{
    for (const auto &entry : m_list)
        if (!isCategory(entry.first) && entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    return {};
}

bool Variables::contains(const QString &name) const
{
    for (const auto &entry : m_list)
        if (!isCategory(entry.first) && entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Variables::value(const QString &name, QVariant *value) const
{
    if (isCategory(name))
        return false;
    if (m_handler && m_handler(name, value))
        return true;
    // A null QVariant from listValue() can be a stored null or a missing name, so contains()
    // decides.
    if (!contains(name))
        return false;
    *value = listValue(name);
    return true;
}

} // namespace report
