#include "refbooks/PriceListLoad.h"

#include "core/DbUtils.h"
#include "core/Messages.h"
#include "platform/fb/Query.h"
#include "refbooks/SprMat.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>
#include <utility>

namespace {

struct TFoundPrice
{
    double zena = 0;
    int idGroupColor = 0;
    int idGroupZena = 0;
};

QString joinIds(const QList<int> &ids)
{
    QStringList out;
    for (int id : ids)
        out.append(QString::number(id));
    return out.join(QLatin1Char(','));
}

QString priceText(double zena)
{
    return QString::number(zena, 'g', 15);
}

} // namespace

TQXPriceMatArr CollectPriceRows(fb::Transaction &tr, const QList<TPriceSource> &materials, bool cost, double koeff)
{
    QList<int> ids;
    ids.reserve(materials.size());
    for (const TPriceSource &m : materials)
        ids.append(m.idMat);
    // The prices of every material, read a chunk of materials at a time.
    QHash<int, QList<QPair<QString, double>>> prices;
    for (const QList<int> &chunk : MatIdChunks(ids)) {
        fb::Query q(tr, QStringLiteral("select z.id_mat, c.name, z.zena from SPR_MAT_ZENA z "
                                       "left join spr_color_group2 c on c.id_group = z.id_group_color "
                                       "and c.id_group_zena = z.id_group_zena where z.id_mat in (%1) "
                                       "order by z.id_mat, z.id_group_color, z.id_group_zena")
                            .arg(joinIds(chunk)));
        q.execute();
        int last = -1;
        while (q.next()) {
            const int id = q.toInt(0);
            // Consecutive chunks share one material.
            if (id != last && prices.contains(id))
                continue;
            last = id;
            prices[id].append({q.toString(1), q.toDouble(2)});
        }
    }
    TQXPriceMatArr rows;
    for (const TPriceSource &m : materials) {
        for (const auto &price : prices.value(m.idMat)) {
            TQXPriceMat row;
            row.art = m.art;
            row.name = m.name;
            row.color = price.first;
            row.unit = m.unit;
            row.koeff = m.koeff;
            row.valName = m.valName;
            row.zena = cost ? price.second * m.prcUnit * koeff : price.second;
            rows.append(row);
        }
    }
    return rows;
}

TPricePlan PlanPriceLoad(fb::Transaction &tr, const TQXPriceMatArr &rows)
{
    // Articles and prices are read once: a price list may hold every
    // material of the catalogue. The list's articles first, so that only
    // their materials' prices are kept.
    QHash<QString, int> articles;
    articles.reserve(rows.size() / 4 + 1);
    constexpr int unknown = std::numeric_limits<int>::min();
    for (const TQXPriceMat &row : rows)
        articles.insert(row.art, unknown);
    {
        fb::Query q(tr, QStringLiteral("select art, id_mat from spr_mat where art is not null"));
        q.execute();
        while (q.next()) {
            const auto article = articles.find(q.toString(0));
            if (article == articles.end())
                continue;
            // Of several materials with the article, the one with the lowest key.
            const int id = q.toInt(1);
            if (*article == unknown || id < *article)
                *article = id;
        }
    }
    QSet<int> listed;
    for (auto it = articles.begin(); it != articles.end();) {
        if (*it == unknown) {
            it = articles.erase(it);
        } else {
            listed.insert(*it);
            ++it;
        }
    }
    QHash<QPair<int, QString>, TFoundPrice> prices;
    {
        fb::Query q(tr, QStringLiteral("select z.id_mat, c.name, z.zena, z.id_group_color, z.id_group_zena "
                                       "from SPR_MAT_ZENA z join spr_color_group2 c on c.id_group = z.id_group_color "
                                       "and c.id_group_zena = z.id_group_zena"));
        q.execute();
        while (q.next()) {
            const int idMat = q.toInt(0);
            if (!listed.contains(idMat))
                continue;
            // Of several price groups with the name, the first by colour group and price group.
            const TFoundPrice found{q.toDouble(2), q.toInt(3), q.toInt(4)};
            const QPair<int, QString> key{idMat, q.toString(1)};
            const auto price = prices.find(key);
            if (price == prices.end())
                prices.insert(key, found);
            else if (std::pair(found.idGroupColor, found.idGroupZena) < std::pair(price->idGroupColor, price->idGroupZena))
                *price = found;
        }
    }
    TPricePlan plan;
    plan.results.reserve(rows.size());
    QString lastArt;
    // The row (from 1) that first named each article and colour.
    QHash<QPair<QString, QString>, int> named;
    for (const TQXPriceMat &row : rows) {
        TPriceResultRow result{row, TPriceOp::UpdatePrice, {}};
        const bool another = row.art != lastArt;
        const int first = named.value({row.art, row.color});
        if (first == 0)
            named.insert({row.art, row.color}, int(plan.results.size()) + 1);
        const auto article = articles.constFind(row.art);
        if (article == articles.constEnd()) {
            result.op = TPriceOp::NewMaterial;
            result.komment = msg(MsgId::MaterialsNoArticle);
            if (another)
                plan.lines.append({TPriceOp::NewMaterial, 0, row, 0, 0});
        } else {
            const auto price = prices.constFind({article.value(), row.color});
            if (price == prices.constEnd()) {
                result.op = TPriceOp::NoColor;
                result.komment = msg(MsgId::MaterialsNoColor);
                if (another)
                    plan.lines.append({TPriceOp::NoColor, article.value(), row, 0, 0});
            } else if (first > 0) {
                // The first row's price is loaded, as for a new material.
                result.komment = msgFormat(MsgId::PriceListRepeatNotLoaded, first);
            } else {
                result.komment = msg(MsgId::MaterialsOldPrice) + QLatin1Char(' ') + priceText(price->zena);
                plan.lines.append({TPriceOp::UpdatePrice, article.value(), row, price->idGroupColor, price->idGroupZena});
            }
        }
        if (first > 0 && result.op != TPriceOp::UpdatePrice)
            result.komment = msgFormat(MsgId::PriceListRepeat, first);
        lastArt = row.art;
        plan.results.append(result);
    }
    return plan;
}

TPriceLoadCount ApplyPriceLoad(fb::Transaction &tr, const QList<TPriceLoadLine> &lines, const TPriceLoadOptions &options)
{
    TPriceLoadCount count;
    TUnitOfWork unit(tr);
    fb::Query update(tr, QStringLiteral("update spr_mat_zena set zena = :zena where id_mat = :id_mat "
                                        "and id_group_color = :id_group_color and id_group_zena = :id_group_zena"));
    std::unique_ptr<fb::Query> insertMat, insertZena;
    QList<int> priceGroups;
    int nextId = 0;
    for (const TPriceLoadLine &line : lines) {
        const double zena = line.row.zena * options.koeff;
        if (!std::isfinite(zena))
            throw TWorkbookError(PriceRowError(line.row));
        if (line.kind == TPriceOp::UpdatePrice) {
            update.setParam(QStringLiteral("zena"), zena);
            update.setParam(QStringLiteral("id_mat"), line.idMat);
            update.setParam(QStringLiteral("id_group_color"), line.idGroupColor);
            update.setParam(QStringLiteral("id_group_zena"), line.idGroupZena);
            update.execute();
            ++count.updated;
            continue;
        }
        if (line.kind != TPriceOp::NewMaterial || !options.loadNew)
            continue;
        if (!insertMat) {
            insertMat = std::make_unique<fb::Query>(
                tr, QStringLiteral("insert into spr_mat (id_mat, art, name, unit, id_pred, id_group, id_val, koeff, "
                                   "id_group_color, zena) values (:id_mat, :art, :name, :unit, :id_pred, :id_group, "
                                   ":id_val, :koeff, :id_group_color, :zena)"));
            insertZena = std::make_unique<fb::Query>(
                tr, QStringLiteral("insert into spr_mat_zena (zena, id_mat, id_group_color, id_group_zena) "
                                   "values (:zena, :id_mat, :id_group_color, :id_group_zena)"));
            fb::Query groups(tr, QStringLiteral("select id_group_zena from SPR_COLOR_GROUP2 where id_group = :id_group"));
            groups.setParam(QStringLiteral("id_group"), options.idGroupColor);
            groups.execute();
            while (groups.next())
                priceGroups.append(groups.toInt(0));
            // Keys taken inside this unit of work; a key another workstation
            // stores meanwhile fails the whole load, which writes nothing.
            nextId = NextMaxId(tr, IdTable::SPR_MAT, IdColumn::ID_MAT);
        }
        const int id = nextId++;
        insertMat->setParam(QStringLiteral("id_mat"), id);
        insertMat->setParam(QStringLiteral("art"), line.row.art);
        insertMat->setParam(QStringLiteral("name"), line.row.name);
        insertMat->setParam(QStringLiteral("unit"), line.row.unit);
        insertMat->setParam(QStringLiteral("id_pred"), options.idPred);
        insertMat->setParam(QStringLiteral("id_group"), options.idGroup);
        insertMat->setParam(QStringLiteral("id_val"), options.idVal);
        insertMat->setParam(QStringLiteral("koeff"), line.row.koeff);
        insertMat->setParam(QStringLiteral("id_group_color"), options.idGroupColor);
        insertMat->setParam(QStringLiteral("zena"), zena);
        insertMat->execute();
        for (int group : std::as_const(priceGroups)) {
            insertZena->setParam(QStringLiteral("zena"), zena);
            insertZena->setParam(QStringLiteral("id_mat"), id);
            insertZena->setParam(QStringLiteral("id_group_color"), options.idGroupColor);
            insertZena->setParam(QStringLiteral("id_group_zena"), group);
            insertZena->execute();
        }
        ++count.created;
    }
    unit.Commit();
    return count;
}

QString PriceOpCaption(TPriceOp op)
{
    switch (op) {
    case TPriceOp::NewMaterial:
        return msg(MsgId::PriceListOpNewMaterial);
    case TPriceOp::NoColor:
        return msg(MsgId::PriceListOpUpdateMaterial);
    case TPriceOp::UpdatePrice:
        break;
    }
    return msg(MsgId::PriceListOpUpdatePrice);
}
