#include "refbooks/PriceListLoad.h"

#include "core/DbUtils.h"
#include "core/Messages.h"
#include "core/StoredNumber.h"
#include "platform/fb/Query.h"
#include "refbooks/MatPrices.h"
#include "refbooks/SprMat.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct TFoundPrice
{
    std::optional<double> zena; // empty: no price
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
    // material of the catalogue. The list's articles and colours are
    // numbered first, so that only their materials' prices are kept, under
    // keys of two numbers.
    constexpr int unknown = std::numeric_limits<int>::min();
    QHash<QString, int> articles; // article -> its number
    QList<int> materialOf;        // by article number: the material, or unknown
    QHash<QString, int> colors;   // colour -> its number
    QList<int> rowArticle(rows.size()), rowColor(rows.size());
    articles.reserve(rows.size() / 4 + 1);
    {
        const QString *lastArt = nullptr;
        int lastIndex = -1;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const TQXPriceMat &row = rows.at(i);
            // A material's rows follow each other.
            if (!lastArt || row.art != *lastArt) {
                const auto article = articles.constFind(row.art);
                if (article != articles.constEnd()) {
                    lastIndex = *article;
                } else {
                    lastIndex = int(materialOf.size());
                    articles.insert(row.art, lastIndex);
                    materialOf.append(unknown);
                }
                lastArt = &row.art;
            }
            rowArticle[i] = lastIndex;
            const auto color = colors.constFind(row.color);
            rowColor[i] = color != colors.constEnd() ? *color : int(colors.size());
            if (color == colors.constEnd())
                colors.insert(row.color, rowColor[i]);
        }
    }
    {
        fb::Query q(tr, QStringLiteral("select art, id_mat from spr_mat where art is not null"));
        q.execute();
        while (q.next()) {
            const auto article = articles.constFind(q.toString(0));
            if (article == articles.constEnd())
                continue;
            // Of several materials with the article, the one with the lowest key.
            const int id = q.toInt(1);
            int &material = materialOf[*article];
            if (material == unknown || id < material)
                material = id;
        }
    }
    articles = {};
    const auto pairKey = [](int a, int b) { return (quint64(quint32(a)) << 32) | quint32(b); };
    // The price groups whose names the list has, by their keys.
    QHash<quint64, int> groupColors; // (colour group, price group) -> colour number
    {
        fb::Query q(tr, QStringLiteral("select id_group, id_group_zena, name from spr_color_group2"));
        q.execute();
        while (q.next()) {
            const auto color = colors.constFind(q.toString(2));
            if (color != colors.constEnd())
                groupColors.insert(pairKey(q.toInt(0), q.toInt(1)), *color);
        }
    }
    colors = {};
    QList<int> listed;
    listed.reserve(materialOf.size());
    for (int id : std::as_const(materialOf))
        if (id != unknown)
            listed.append(id);
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    QHash<quint64, TFoundPrice> prices; // (material, colour number) -> the price
    prices.reserve(listed.size() * 4);
    const auto readPrices = [&](fb::Query &q) {
        q.execute();
        while (q.next()) {
            const int idMat = q.toInt(0);
            if (!std::binary_search(listed.cbegin(), listed.cend(), idMat))
                continue;
            const auto color = groupColors.constFind(pairKey(q.toInt(1), q.toInt(2)));
            if (color == groupColors.constEnd())
                continue; // a price group without a name the list has
            // Of several price groups with the name, the first by colour group and price group.
            const TFoundPrice found{q.isNull(3) ? std::nullopt : std::optional(q.toDouble(3)), q.toInt(1), q.toInt(2)};
            const auto price = prices.find(pairKey(idMat, *color));
            if (price == prices.end())
                prices.insert(pairKey(idMat, *color), found);
            else if (std::pair(found.idGroupColor, found.idGroupZena) < std::pair(price->idGroupColor, price->idGroupZena))
                *price = found;
        }
    };
    if (!groupColors.isEmpty() && !listed.isEmpty()) {
        // All of them: reading a part of the table by the materials' keys
        // costs as much as reading it whole for a list of a twentieth of
        // the catalogue, and four times as much for a quarter.
        fb::Query q(tr, QStringLiteral("select id_mat, id_group_color, id_group_zena, zena from SPR_MAT_ZENA"));
        readPrices(q);
    }
    listed = {};
    TPricePlan plan;
    plan.results.m_rows = rows;
    plan.lines.m_rows = rows;
    plan.results.m_marks.reserve(rows.size());
    // The row (from 1) that first named each article and colour.
    QHash<quint64, int> named;
    named.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int source = int(i);
        TPriceResults::Mark mark;
        // The first row is another article unless its article is empty.
        const bool another = i == 0 ? !rows.at(0).art.isEmpty() : rowArticle[i] != rowArticle[i - 1];
        int &firstNamed = named[pairKey(rowArticle[i], rowColor[i])];
        const int first = firstNamed;
        if (first == 0)
            firstNamed = source + 1;
        mark.first = first;
        const int idMat = materialOf[rowArticle[i]];
        if (idMat == unknown) {
            mark.op = TPriceOp::NewMaterial;
            if (another)
                plan.lines.m_lines.append({TPriceOp::NewMaterial, 0, 0, 0, source, {}});
        } else {
            const auto price = prices.constFind(pairKey(idMat, rowColor[i]));
            if (price == prices.constEnd()) {
                mark.op = TPriceOp::NoColor;
                if (another)
                    plan.lines.m_lines.append({TPriceOp::NoColor, idMat, 0, 0, source, {}});
            } else {
                mark.oldPrice = price->zena.value_or(0);
                // A repeat: the first row's price is loaded, as for a new material.
                if (first == 0)
                    plan.lines.m_lines.append(
                        {TPriceOp::UpdatePrice, idMat, price->idGroupColor, price->idGroupZena, source, price->zena});
            }
        }
        plan.results.m_marks.append(mark);
    }
    plan.lines.m_lines.squeeze();
    return plan;
}

QString TPriceResults::komment(qsizetype i) const
{
    const Mark &mark = m_marks.at(i);
    if (mark.op != TPriceOp::UpdatePrice) {
        if (mark.first > 0)
            return msgFormat(MsgId::PriceListRepeat, mark.first);
        return msg(mark.op == TPriceOp::NewMaterial ? MsgId::MaterialsNoArticle : MsgId::MaterialsNoColor);
    }
    if (mark.first > 0)
        return msgFormat(MsgId::PriceListRepeatNotLoaded, mark.first);
    return msg(MsgId::MaterialsOldPrice) + QLatin1Char(' ') + priceText(mark.oldPrice);
}

TPriceResultRow TPriceResults::at(qsizetype i) const
{
    return {row(i), op(i), komment(i)};
}

TPriceLoadCount ApplyPriceLoad(fb::Transaction &tr, const TPriceLoadLines &lines, const TPriceLoadOptions &options)
{
    TPriceLoadCount count;
    TUnitOfWork unit(tr);
    // Updates are queued and written before anything else the load does
    // or throws, so the writes and their errors keep the lines' order. Each
    // goes over the price the plan read; one that another workstation
    // changed since is left as it is, and the rest are written.
    TMatPrices prices(tr);
    const auto flush = [&] {
        for (const TMatPrices::Skipped &s : prices.Flush()) {
            count.skipped.append({lines.at(s.tag).source, s.write});
            --count.updated;
        }
    };
    std::unique_ptr<fb::Query> insertMat;
    int floor = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TPriceLoadLine &line = lines.at(i);
        const TQXPriceMat &row = lines.row(line);
        const double zena = row.zena * options.koeff;
        if (!IsStorableNumber(zena, NumberSign::NotNegative)) {
            flush();
            throw TWorkbookError(PriceRowError(row));
        }
        if (line.kind == TPriceOp::UpdatePrice) {
            prices.Add({line.idMat, line.idGroupColor, line.idGroupZena}, line.seen, zena, int(i));
            ++count.updated;
            continue;
        }
        if (line.kind != TPriceOp::NewMaterial || !options.loadNew)
            continue;
        flush();
        if (!insertMat) {
            insertMat = std::make_unique<fb::Query>(
                tr, QStringLiteral("insert into spr_mat (id_mat, art, name, unit, id_pred, id_group, id_val, koeff, "
                                   "id_group_color, zena) values (:id_mat, :art, :name, :unit, :id_pred, :id_group, "
                                   ":id_val, :koeff, :id_group_color, :zena)"));
            floor = NextMaxId(tr, IdTable::SPR_MAT, IdColumn::ID_MAT);
        }
        // Numbered as the book numbers: above every material, never a number
        // a deleted material had (stored products may still name it), nor
        // one another workstation takes meanwhile.
        const int id = NextGenIdFrom(tr, Generator::GEN_ID_MAT, floor);
        insertMat->setParam(QStringLiteral("id_mat"), id);
        insertMat->setParam(QStringLiteral("art"), row.art);
        insertMat->setParam(QStringLiteral("name"), row.name);
        insertMat->setParam(QStringLiteral("unit"), row.unit);
        insertMat->setParam(QStringLiteral("id_pred"), options.idPred);
        insertMat->setParam(QStringLiteral("id_group"), options.idGroup);
        insertMat->setParam(QStringLiteral("id_val"), options.idVal);
        insertMat->setParam(QStringLiteral("koeff"), row.koeff);
        insertMat->setParam(QStringLiteral("id_group_color"), options.idGroupColor);
        insertMat->setParam(QStringLiteral("zena"), zena);
        insertMat->execute();
        prices.Create(id, options.idGroupColor, zena);
        ++count.created;
    }
    flush();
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
