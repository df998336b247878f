/*
 * Builds the node tree of an order package by reading the database and turning rows into
 * attributes. MakePackDocument makes the root and the package node, and WritePackBody fills the
 * latter with the materials and then the orders. WritePackZakaz adds an order's customer, lines,
 * accessories, jobs and payments, and passes its lines to WritePackIzdDetails. The field lists
 * serve both the select list and the attributes, which keeps the two in one order. The statements
 * live in one Queries object on the caller's transaction and are run again with new parameters,
 * closed after each use.
 */
#include "exchange/PackWriter.h"

#include "core/Messages.h"
#include "exchange/PackFormat.h"
#include "model/SprLookups.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

namespace exchange {

namespace {

// Fields without a column are left out, so a column's position in the select can differ from its
// field's place in the list. With the alias "a." a column ID_MAT becomes a.ID_MAT.
QString columnList(std::span<const PackField> fields, const QString &alias = {})
{
    QStringList columns;
    for (const PackField &f : fields)
        if (f.column)
            columns << alias + QLatin1String(f.column);
    return columns.join(QStringLiteral(", "));
}

// Writes the attributes of the query's current row in the fields' order;
// its first columns are the fields' own, in that order. A field without a
// column takes its text from `looked`.
void writeFields(const fb::Query &q, std::span<const PackField> fields, PackNode &node,
                 const std::function<QString(const char *attr)> &looked = {}, bool omitNull = false)
{
    // Counts selected columns, not fields: with fields A, B without a column, and C, the query has
    // A at 0 and C at 1.
    int column = 0;
    for (const PackField &f : fields) {
        if (!f.column) {
            node.append(QLatin1String(f.attr), looked ? looked(f.attr) : QString());
            continue;
        }
        const QVariant value = q.value(column++);
        // The column is already counted here, so a skipped null does not shift the values after
        // it.
        if (omitNull && value.isNull())
            continue;
        node.append(QLatin1String(f.attr), PackValueText(f.kind, value));
    }
}

// The product type decides which book idSys belongs to, so one id names different systems under
// types 0, 2 and 3. Other types get an empty name.
QString sysName(int typIzd, int idSys)
{
    switch (typIzd) {
    case 0:
        return GetSprSysById(idSys).name;
    case 2:
        return GetSprMoskZagById(idSys).name;
    case 3:
        return GetSprZapolnZagById(idSys).name;
    default:
        return {};
    }
}

QString openingText(int idTip)
{
    switch (idTip) {
    case 1:
        return msg(MsgId::PackOpenTiltTurn);
    case 2:
        return msg(MsgId::PackOpenTurn);
    case 3:
        return msg(MsgId::PackOpenTransom);
    default:
        return {};
    }
}

} // namespace

struct PackWriter::Queries
{
    // ID_PRED in zag and ID_STR in cnt follow the generated columns and are found by counting
    // those. The furn statement selects from RDB$DATABASE, which holds exactly one row, and joins
    // to it from the left, so even an unknown fitting returns a row, with nulls for the names. In
    // aks the generated columns get the alias a., except ORDNO, which is turned into c.ORDNO to
    // come from the order line; the left join keeps accessories that belong to no line.
    explicit Queries(fb::Transaction &tr)
        : zag(tr, QStringLiteral("select %1, ID_PRED from DOC_ACC_ZAG where ID_DOC = :id").arg(columnList(ZakazFields()))),
          pred(tr, QStringLiteral("select %1 from SPR_PRED where ID_PRED = :id").arg(columnList(PredFields()))),
          cnt(tr, QStringLiteral("select %1, ID_STR from DOC_ACC_CNT where ID_DOC = :id order by ORDNO, ID_STR")
                      .arg(columnList(IzdFields()))),
          diff(tr, QStringLiteral("select NAME from SPR_DIFF where ID_DIFF = :id")),
          cons(tr, QStringLiteral("select %1 from DOC_ACC_CNT_CONS where ID_DOC = :d and ID_STR = :s order by ID_CONS")
                       .arg(columnList(ConsFields()))),
          furn(tr, QStringLiteral("select f.NAME, (select v.NAME from RSH_SPR_TIP_FURN_VAR v where v.ID_TIP_FURN = :furn "
                                  "and v.ID_VAR = :var and v.ID_TIP = :tip), (select v.ID_TIP from "
                                  "RSH_SPR_TIP_FURN_VAR v where v.ID_TIP_FURN = :furn and v.ID_VAR = :var and "
                                  "v.ID_TIP = :tip) from RDB$DATABASE left join RSH_SPR_TIP_FURN f on "
                                  "f.ID_TIP_FURN = :furn")),
          elem(tr, QStringLiteral("select %1 from DOC_ACC_CNT_ELEM where ID_DOC = :d and ID_STR = :s order by ID_ELEM, SPR_VID")
                       .arg(columnList(ElemFields()))),
          detals(tr, QStringLiteral("select %1 from DOC_ACC_CNT_DETALS where ID_DOC = :d and ID_STR = :s order by ID_DETAL")
                         .arg(columnList(DetalFields()))),
          aks(tr, QStringLiteral("select %1 from DOC_ACC_CNT_AKS a join SPR_MAT m on m.ID_MAT = a.ID_MAT "
                                 "left join DOC_ACC_CNT c on c.ID_DOC = a.ID_DOC and c.ID_STR = a.ID_STR "
                                 "where a.ID_DOC = :id order by a.ID_OPER")
                      .arg(columnList(AksFields(), QStringLiteral("a."))
                               .replace(QStringLiteral("a.ORDNO"), QStringLiteral("c.ORDNO")))),
          job(tr, QStringLiteral("select %1 from DOC_ACC_JOB where ID_DOC = :id order by ID_OPER").arg(columnList(JobFields()))),
          plat(tr, QStringLiteral("select %1 from DOC_ACC_PLAT where ID_DOC = :id order by ID_PLAT").arg(columnList(PlatFields()))),
          material(tr, QStringLiteral(
                           "select m.ID_MAT, mg.NAME, m.ART, m.NAME, m.UNIT, m.UNIT2, m.KOEFF, m.MASSA, m.TIP_MAT, m.TYPEL, "
                           "m.H_PROF, m.L, m.DUBLE_RASKR, m.W, g3.KOD, m.ID_GROUP_COLOR, g1.NAME, g3.ID_GROUP_ZENA, g2.NAME, "
                           "c.ID_COLOR, c.NAME, mz.ZENA from SPR_MAT m "
                           "join SPR_COLOR_GROUP3 g3 on g3.ID_GROUP = m.ID_GROUP_COLOR and g3.ID_GROUP_ZENA = :zena "
                           "and g3.ID_COLOR = :color "
                           "join SPR_COLOR c on c.ID_COLOR = g3.ID_COLOR "
                           "left join SPR_MAT_GROUP mg on mg.ID_GROUP = m.ID_GROUP "
                           "left join SPR_COLOR_GROUP1 g1 on g1.ID_GROUP = m.ID_GROUP_COLOR "
                           "left join SPR_COLOR_GROUP2 g2 on g2.ID_GROUP = g3.ID_GROUP and g2.ID_GROUP_ZENA = g3.ID_GROUP_ZENA "
                           "left join SPR_MAT_ZENA mz on mz.ID_MAT = m.ID_MAT and mz.ID_GROUP_COLOR = g3.ID_GROUP "
                           "and mz.ID_GROUP_ZENA = g3.ID_GROUP_ZENA where m.ID_MAT = :mat"))
    {
    }
    fb::Query zag, pred, cnt, diff, cons, furn, elem, detals, aks, job, plat, material;
};

// Keeps a reference to the transaction, which has to outlive the writer. An empty progress is
// allowed, as it is tested before each call.
PackWriter::PackWriter(fb::Transaction &transaction, const PackContent &content, PackProgress progress)
    : m_transaction(transaction), m_content(content), m_progress(std::move(progress)),
      q(std::make_unique<Queries>(transaction))
{
}

// Defined here because unique_ptr needs the complete Queries type to delete it, and the header
// only declares that type.
PackWriter::~PackWriter() = default;

void PackWriter::WritePackBody(int idPack, PackNode &paket)
{
    PackNode &materials = paket.add(QStringLiteral("materials"));
    // The priced colours of the rows, first of the specification rows, then of the accessories.
    for (const auto &[progress, table] : {std::pair{MsgId::PackCollectMaterials, "DOC_ACC_CNT_DETALS"},
                                          std::pair{MsgId::PackExtraMaterials, "DOC_ACC_CNT_AKS"}}) {
        if (m_progress)
            m_progress(msg(progress));
        // The inner join to SPR_MAT_ZENA keeps just the combinations that have a price row, and a
        // colour priced in two price groups gives two records. Distinct works within one pass, so
        // a combination used by both tables is written in each.
        fb::Query list(m_transaction,
                       QStringLiteral("select distinct m.ID_MAT, g3.ID_GROUP_ZENA, d.ID_COLOR, m.ART, g2.NAME, c.NAME "
                                      "from DOC_PACK_CNT p join %1 d on d.ID_DOC = p.ID_DOC_ACC "
                                      "join SPR_MAT m on m.ID_MAT = d.ID_MAT "
                                      "join SPR_COLOR_GROUP3 g3 on g3.ID_GROUP = m.ID_GROUP_COLOR and g3.ID_COLOR = d.ID_COLOR "
                                      "join SPR_MAT_ZENA mz on mz.ID_MAT = m.ID_MAT and mz.ID_GROUP_COLOR = g3.ID_GROUP "
                                      "and mz.ID_GROUP_ZENA = g3.ID_GROUP_ZENA "
                                      "join SPR_COLOR c on c.ID_COLOR = d.ID_COLOR "
                                      "left join SPR_COLOR_GROUP2 g2 on g2.ID_GROUP = g3.ID_GROUP "
                                      "and g2.ID_GROUP_ZENA = g3.ID_GROUP_ZENA "
                                      "where p.ID_DOC = :id order by 4, 5, 6")
                           .arg(QLatin1String(table)));
        list.setParam(QStringLiteral("id"), idPack);
        list.execute();
        while (list.next())
            WritePackMaterial(list.toInt(0), list.toInt(1), list.toInt(2), materials);
    }
    if (m_progress)
        m_progress(msg(MsgId::PackWritingOrders));
    fb::Query orders(m_transaction, QStringLiteral("select ID_DOC_ACC from DOC_PACK_CNT where ID_DOC = :id order by ID_STR"));
    orders.setParam(QStringLiteral("id"), idPack);
    orders.execute();
    // The ids are read to the end before the first order is written, so nothing is fetched from
    // this list while WritePackZakaz runs its own queries.
    std::vector<int> ids;
    while (orders.next())
        ids.push_back(orders.toInt(0));
    for (int idDoc : ids)
        WritePackZakaz(idDoc, paket);
}

void PackWriter::WritePackMaterial(int idMat, int idGroupZena, int idColor, PackNode &materials)
{
    // The record comes first: a combination the books no longer hold leaves it empty.
    PackNode &record = materials.add(QStringLiteral("record"));
    // The statement needs a colour entry that matches the material's colour group, the price group
    // and the colour at once. The group names and the price are joined from the left and may be
    // null.
    fb::Query &m = q->material;
    m.setParam(QStringLiteral("mat"), idMat);
    m.setParam(QStringLiteral("zena"), idGroupZena);
    m.setParam(QStringLiteral("color"), idColor);
    m.execute();
    if (!m.next()) {
        m.close();
        return;
    }
    const auto text = [&m](int i) { return PackValueText(PackKind::Text, m.value(i)); };
    const auto put = [&record](const char *name, const QString &value) { record.append(QLatin1String(name), value); };
    // The numbers are positions in the material statement's select list, from 0 for m.ID_MAT to 21
    // for mz.ZENA. A column inserted into that list shifts those after it here.
    put("id_mat", PackValueText(PackKind::Int, m.value(0)));
    put("group_name", text(1));
    put("art", text(2));
    put("name", text(3));
    put("unit", text(4));
    put("unit2", text(5));
    put("koeff", text(6));
    put("massa", text(7));
    const int tipMat = m.toInt(8);
    put("tip_mat", text(8));
    if (tipMat == 1) {
        put("typel", text(9));
        put("h_prof", text(10));
        put("l", text(11));
        put("duble_raskr", text(12));
    } else if (tipMat == 3) {
        put("typel", text(9));
        put("w", text(13));
        put("l", text(11));
        put("h_prof", text(10));
    }
    put("colcode", text(14));
    put("id_group_color", text(15));
    put("color_group_name", text(16));
    put("id_group_zena", PackValueText(PackKind::Int, m.value(17)));
    put("zena_group_name", text(18));
    put("id_color", PackValueText(PackKind::Int, m.value(19)));
    put("color_name", text(20));
    put("zena", text(21));
    m.close();
}

// An id with no row in DOC_ACC_ZAG adds nothing to the package, since the node is made after the
// row is found.
void PackWriter::WritePackZakaz(int idDoc, PackNode &paket)
{
    fb::Query &zag = q->zag;
    zag.setParam(QStringLiteral("id"), idDoc);
    zag.execute();
    if (!zag.next()) {
        zag.close();
        return;
    }
    // ID_PRED stands right behind the field columns, so their count is its position: with 12
    // columns at 0 to 11 it is at 12. Fields without a column must not be counted.
    const int predColumn = int(std::count_if(ZakazFields().begin(), ZakazFields().end(),
                                             [](const PackField &f) { return f.column != nullptr; }));
    PackNode &zakaz = paket.add(QStringLiteral("zakaz"));
    writeFields(zag, ZakazFields(), zakaz);
    const int idPred = zag.toInt(predColumn);
    zag.close();
    const QString step = msg(MsgId::PackOrderNo) + zakaz.value(u"docnum") + QLatin1Char('/') + zakaz.value(u"depno");
    const auto progress = [&](const QString &what) {
        if (m_progress)
            m_progress(what.isEmpty() ? step : step + QLatin1Char(' ') + what);
    };
    progress({});
    // Without a positive id there is no customer node; a positive id not found in SPR_PRED leaves
    // an empty one.
    if (idPred > 0)
        WritePackPred(idPred, zakaz.add(QStringLiteral("pred")));

    progress(msg(MsgId::Products));
    fb::Query &cnt = q->cnt;
    cnt.setParam(QStringLiteral("id"), idDoc);
    cnt.execute();
    // A line's node waits here with its ID_STR until the cnt query is closed; the detail rows are
    // then read by that key.
    struct Line
    {
        PackNode node;
        int idStr;
    };
    std::vector<Line> lines;
    // Relies on exactly two fields without a column: 30 fields give 28 columns at 0 to 27 and
    // ID_STR at 28. Another such field means changing the 2.
    const int strColumn = int(IzdFields().size()) - 2; // the fields without columns come last but one and last
    while (cnt.next()) {
        Line line{PackNode(QStringLiteral("izd")), cnt.toInt(strColumn)};
        // Positions in the select made from IzdFields: reordering that list, or inserting a column
        // before one of these, means changing 1, 13 and 20 too.
        const int typIzd = cnt.toInt(1);
        const int idDiff = cnt.toInt(13);
        const int idSys = cnt.toInt(20);
        writeFields(cnt, IzdFields(), line.node, [&](const char *attr) {
            // A looked-up attribute other than sys_name falls through to the SPR_DIFF name, which
            // is empty if the id is not found.
            if (qstrcmp(attr, "sys_name") == 0)
                return sysName(typIzd, idSys);
            fb::Query &diff = q->diff;
            diff.setParam(QStringLiteral("id"), idDiff);
            diff.execute();
            const QString name = diff.next() ? diff.toString(0) : QString();
            diff.close();
            return name;
        });
        lines.push_back(std::move(line));
    }
    cnt.close();
    for (Line &line : lines) {
        WritePackIzdDetails(idDoc, line.idStr, line.node);
        zakaz.children.push_back(std::move(line.node));
    }

    progress(msg(MsgId::PackAccessories));
    if (m_content.aks) {
        fb::Query &aks = q->aks;
        aks.setParam(QStringLiteral("id"), idDoc);
        aks.execute();
        // Set at the first row, so an order without accessories has no "aks" node instead of an
        // empty one. Payments work the same way.
        PackNode *element = nullptr;
        while (aks.next()) {
            if (!element)
                element = &zakaz.add(QStringLiteral("aks"));
            writeFields(aks, AksFields(), element->add(QStringLiteral("record")));
        }
        aks.close();
    }
    progress(msg(MsgId::PackJobs));
    {
        // Unlike accessories and payments, this query runs whatever the flags say: with job off
        // the first row still makes the node, and it stays without records.
        fb::Query &job = q->job;
        job.setParam(QStringLiteral("id"), idDoc);
        job.execute();
        PackNode *element = nullptr;
        while (job.next()) {
            if (!element)
                element = &zakaz.add(QStringLiteral("job"));
            if (m_content.job)
                writeFields(job, JobFields(), element->add(QStringLiteral("record")));
        }
        job.close();
    }
    progress(msg(MsgId::PackPayments));
    if (m_content.plat) {
        fb::Query &plat = q->plat;
        plat.setParam(QStringLiteral("id"), idDoc);
        plat.execute();
        PackNode *element = nullptr;
        while (plat.next()) {
            if (!element)
                element = &zakaz.add(QStringLiteral("plat"));
            writeFields(plat, PlatFields(), element->add(QStringLiteral("record")));
        }
        plat.close();
    }
}

// The last argument turns omitNull on, so a null customer column leaves no attribute, while the
// other nodes write one for it.
void PackWriter::WritePackPred(int idPred, PackNode &pred)
{
    fb::Query &p = q->pred;
    p.setParam(QStringLiteral("id"), idPred);
    p.execute();
    if (p.next())
        writeFields(p, PredFields(), pred, {}, true);
    p.close();
}

// The nodes "cons", "elem" and "detals" are added in this order even if they get no records. Each
// is filled before the next is added to izd.
void PackWriter::WritePackIzdDetails(int idDoc, int idStr, PackNode &izd)
{
    const auto open = [&](fb::Query &query) {
        query.setParam(QStringLiteral("d"), idDoc);
        query.setParam(QStringLiteral("s"), idStr);
        query.execute();
    };
    PackNode &cons = izd.add(QStringLiteral("cons"));
    open(q->cons);
    while (q->cons.next()) {
        // Positions 5, 6 and 7 follow the order of ConsFields and have to change with it.
        const int idFurn = q->cons.toInt(5);
        const int idVar = q->cons.toInt(6);
        const int idTip = q->cons.toInt(7);
        fb::Query &furn = q->furn;
        furn.setParam(QStringLiteral("furn"), idFurn);
        furn.setParam(QStringLiteral("var"), idVar);
        furn.setParam(QStringLiteral("tip"), idTip);
        furn.execute();
        // The result needs no test, because the statement returns one row whatever the ids are.
        furn.next();
        // The opening type is taken from the variant found in the book, not from the construction
        // row's own idTip.
        const QString names[] = {furn.toString(0), furn.toString(1), openingText(furn.toInt(2))};
        furn.close();
        writeFields(q->cons, ConsFields(), cons.add(QStringLiteral("record")), [&names](const char *attr) {
            return qstrcmp(attr, "name_furn") == 0 ? names[0] : qstrcmp(attr, "komp_furn") == 0 ? names[1] : names[2];
        });
    }
    q->cons.close();
    PackNode &elem = izd.add(QStringLiteral("elem"));
    open(q->elem);
    while (q->elem.next())
        writeFields(q->elem, ElemFields(), elem.add(QStringLiteral("record")));
    q->elem.close();
    PackNode &detals = izd.add(QStringLiteral("detals"));
    open(q->detals);
    while (q->detals.next())
        writeFields(q->detals, DetalFields(), detals.add(QStringLiteral("record")));
    q->detals.close();
}

// The header values are written as the caller gave them, without a look into the database; idDoc
// also selects the contents.
PackNode MakePackDocument(fb::Transaction &transaction, const PackHeader &header, const PackContent &content,
                          const PackProgress &progress)
{
    PackNode root(PackRootName());
    PackNode &paket = root.add(QStringLiteral("paket"));
    paket.append(QLatin1String("id_doc"), QString::number(header.idDoc));
    paket.append(QLatin1String("docdate"), PackValueText(PackKind::Date, header.docdate));
    paket.append(QLatin1String("depno"), QString::number(header.depno));
    paket.append(QLatin1String("version"), header.version);
    PackWriter writer(transaction, content, progress);
    writer.WritePackBody(header.idDoc, paket);
    return root;
}

} // namespace exchange
