#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace report {

// The variables a report gets before it runs, in the order they were added.
// A name that begins with a blank is a category: the variables after it
// belong to it, and it has no value of its own. Names are matched without
// regard to case.
class Variables
{
public:
    // Gives the value of a variable by name when it knows one; true then.
    using ValueHandler = std::function<bool(const QString &name, QVariant *value)>;

    static bool isCategory(const QString &name) { return name.startsWith(QLatin1Char(' ')); }

    void clear() { m_list.clear(); }
    void add(const QString &name, const QVariant &value = {}) { m_list.append({name, value}); }
    // Every name, categories included, in order.
    QStringList names() const;
    // The value stored in the list (not the handler's); null when absent.
    QVariant listValue(const QString &name) const;
    bool contains(const QString &name) const;

    void setValueHandler(ValueHandler handler) { m_handler = std::move(handler); }
    // The handler's value first, then the list's; false for a category or an
    // unknown name.
    bool value(const QString &name, QVariant *value) const;

private:
    QList<QPair<QString, QVariant>> m_list;
    ValueHandler m_handler;
};

} // namespace report
