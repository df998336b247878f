/*
 * Turns dotted report names into a tree of menus. BuildReportMenu() runs the query, empties the
 * old menu and splits each name; subMenu() then finds or adds the menu for each leading part. Both
 * pass captions through menuText(), so that lookup and creation agree.
 */
#include "orders/ReportMenu.h"

#include "core/ValueConv.h"
#include "platform/fb/Query.h"

#include <QAction>
#include <QMenu>

namespace {

// '&' in a report's name is a plain character, not a mnemonic.
QString menuText(const QString &caption)
{
    QString text = caption;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenu *subMenu(QMenu *parent, const QString &caption)
{
    // The search uses the escaped text because addMenu() stored it that way: "A&B" is held as
    // "A&&B", and comparing the plain caption would add a second sub-menu for it.
    const QString text = menuText(caption);
    for (QAction *action : parent->actions())
        if (action->menu() && action->text() == text)
            return action->menu();
    return parent->addMenu(text);
}

} // namespace

void BuildReportMenu(int formTip, QMenu *menu, fb::Transaction &transaction, int userLevel,
                     const std::function<void(int idForm)> &onClick)
{
    fb::Query q(transaction,
                QStringLiteral("select ID_FORM, FORM_NAME from SPR_REP_FORMS"
                               " where FORM_TIP = :form_tip and coalesce(USER_LEVEL, 0) >= :user_level"
                               " order by IDX, FORM_NAME"));
    q.setParam(QStringLiteral("form_tip"), formTip);
    q.setParam(QStringLiteral("user_level"), userLevel);
    q.execute();
    // Sub-menus of an earlier build are children of their parent menu, which
    // clear() leaves alive.
    for (QAction *action : menu->actions())
        if (QMenu *sub = action->menu(); sub && sub->parent() == menu)
            delete sub;
    menu->clear();
    while (q.next()) {
        const int idForm = q.value(0).toInt();
        QStringList parts = VarToStrDef(q.value(1)).split(QLatin1Char('.'));
        for (QString &part : parts)
            part = part.trimmed();
        QMenu *level = menu;
        // Stops before the last part: "A.B.C" descends through A and B and leaves C for the item.
        // An empty name still splits into one empty part, so last() is valid.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            level = subMenu(level, parts.at(i));
        QAction *item = level->addAction(menuText(parts.last()));
        item->setData(idForm);
        item->setEnabled(static_cast<bool>(onClick));
        // The handler is copied into the connection, so the caller's function object need not
        // outlive the menu.
        if (onClick)
            QObject::connect(item, &QAction::triggered, item, [onClick, idForm] { onClick(idForm); });
    }
}
