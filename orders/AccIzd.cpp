/*
 * Writes constructed products into order lines, removes lines and rescales their accessories, and
 * builds the starting document for a new construction. Adding and storing share bindProduct and
 * then run the same sequence inside one unit of work: the line row, its specification rows, the
 * recalculation, the commit. The document and picture are stored as they are handed in, while
 * sizes, area and difficulty are taken from the TQXIzd object, so the three must describe the same
 * product.
 */
#include "orders/AccIzd.h"

#include "core/DbUtils.h"
#include "model/QXIzd.h"
#include "orders/AccSums.h"
#include "orders/SaveIzdSpec.h"

#include "platform/fb/Error.h"

#include <QXmlStreamWriter>
#include "platform/fb/Query.h"

namespace {

// The product's values that every store of it into a line writes.
void bindProduct(fb::Query &q, fb::Transaction &transaction, const TQXIzd &izd, const QByteArray &document,
                 const QByteArray &picture)
{
    q.setParam(QStringLiteral("id_sys"), izd.sys.id_sys);
    q.setParam(QStringLiteral("id_color"), izd.color.id_color);
    q.setParam(QStringLiteral("id_mont"), izd.mont.id_mont);
    q.setParam(QStringLiteral("params"), izd.params.join(QLatin1Char('\n')));
    q.setParam(QStringLiteral("scheme2"), document);
    // A product without a picture stores null, not an empty blob.
    q.setParam(QStringLiteral("scheme"), picture.isEmpty() ? QVariant() : QVariant(picture));
    // Lengths are divided by 1000 and areas by 1000 twice. A 1300 by 1400 rectangle with perimeter
    // 5400 and area 1820000 is stored as 5.4 and 1.82, while w and h below stay undivided.
    q.setParam(QStringLiteral("perimetr"), izd.perimeter / 1000);
    q.setParam(QStringLiteral("f_sqrt"), izd.area / 1000 / 1000);
    q.setParam(QStringLiteral("w"), RoundDec(1, izd.maxX - izd.minX));
    q.setParam(QStringLiteral("h"), RoundDec(1, izd.maxY - izd.minY));
    q.setParam(QStringLiteral("id_diff"), GetIzdIdDiff(transaction, 0, izd));
}

// Reads the line's count and doubles as the existence test: an update of a missing line would
// match no row and pass unnoticed, so the absence is thrown as an error here.
int lineKol(fb::Transaction &transaction, int idDoc, int idStr)
{
    fb::Query q(transaction, QStringLiteral("select kol from doc_acc_cnt where id_doc = :id_doc and id_str = :id_str"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
    if (!q.next())
        throw fb::Error(QStringLiteral("Order line %1 of order %2 not found").arg(idStr).arg(idDoc));
    return q.value(0).toInt();
}

} // namespace

QByteArray BuildNewIzdDocument(const TIzdWizardResult &wizard)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("Orvanex_4"));
    xml.writeStartElement(QStringLiteral("izd"));
    // Fifteen significant digits keep large ids and sizes exact; with the default six, 1234567
    // would be written as 1.23457e+06.
    const auto number = [&xml](const QString &name, double value) {
        xml.writeAttribute(name, QString::number(value, 'g', 15));
    };
    number(QStringLiteral("vid"), 0);
    number(QStringLiteral("id_sys"), wizard.id_sys);
    number(QStringLiteral("w"), wizard.w);
    number(QStringLiteral("h"), wizard.h);
    number(QStringLiteral("id_color"), wizard.id_color);
    // Attribute names count from 1 and the array from 0, so id_mat_rama[0] becomes id_mat_rama1
    // and the last one id_mat_rama4. Slots the wizard left alone are written as 0.
    for (int i = 0; i < 4; ++i)
        number(QStringLiteral("id_mat_rama%1").arg(i + 1), wizard.id_mat_rama[i]);
    for (int i = 0; i < 4; ++i)
        number(QStringLiteral("id_mat_stv%1").arg(i + 1), wizard.id_mat_stv[i]);
    number(QStringLiteral("id_mat_imp"), wizard.id_mat_imp);
    number(QStringLiteral("id_zapoln"), wizard.id_zapoln);
    number(QStringLiteral("id_vst"), wizard.id_vst);
    number(QStringLiteral("id_mont"), wizard.id_mont);
    xml.writeAttribute(QStringLiteral("params"), wizard.params.join(QLatin1Char('\n')));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// A null rate gives 0 as well, so the result alone doesn't tell an order without a rate from a
// missing order.
double GetAccKurs(fb::Transaction &transaction, int idDoc)
{
    fb::Query q(transaction, QStringLiteral("select kurs from doc_acc_zag where id_doc = :id_doc"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.execute();
    return q.next() && !q.isNull(0) ? q.value(0).toDouble() : 0.0;
}

int AddIzdToAcc(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, const TQXIzd &izd,
                const QByteArray &document, const QByteArray &picture, const TNewIzdLine &line)
{
    TUnitOfWork unit(transaction);
    const int idStr = NextGenId(transaction, Generator::GEN_ID_STR);
    // The position is taken inside the insert as the highest ordno plus 1; the first line of an
    // empty order gets 1.
    fb::Query insert(transaction,
                     QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, komment, kurs, "
                                    "id_sys, id_color, id_mont, params, scheme2, scheme, spec_is_manual, perimetr, f_sqrt, "
                                    "w, h, id_diff) values (:id_doc, :id_str, (select coalesce(max(ordno), 0) + 1 from "
                                    "doc_acc_cnt where id_doc = :id_doc), 0, :name, :kol, :komment, :kurs, :id_sys, "
                                    ":id_color, :id_mont, :params, :scheme2, :scheme, 'F', :perimetr, :f_sqrt, :w, :h, "
                                    ":id_diff)"));
    insert.setParam(QStringLiteral("id_doc"), idDoc);
    insert.setParam(QStringLiteral("id_str"), idStr);
    insert.setParam(QStringLiteral("name"), line.name.trimmed());
    insert.setParam(QStringLiteral("kol"), line.kol);
    insert.setParam(QStringLiteral("komment"), line.komment);
    // The line takes its own copy of the order's rate. A later change of the order's rate reaches
    // it through TAccJournal::applyZag, which rewrites the rate of the lines.
    insert.setParam(QStringLiteral("kurs"), GetAccKurs(transaction, idDoc));
    bindProduct(insert, transaction, izd, document, picture);
    insert.execute();
    SaveIzdSpecToAcc(transaction, izd, idDoc, line.kol, idStr);
    RecalcAccLine(transaction, events, idDoc, idStr);
    unit.Commit();
    return idStr;
}

void StoreIzdInAcc(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr,
                   const TQXIzd &izd, const QByteArray &document, const QByteArray &picture)
{
    TUnitOfWork unit(transaction);
    // The product carries no count of its own, so the stored one is read for the specification
    // rows. This also stops the work before the first write when the line is gone.
    const int kol = lineKol(transaction, idDoc, idStr);
    // The rows are built anew from the product below, so the mark of a hand-edited specification
    // goes back to 'F'. Name, count, comment, rate and position are not in the list and keep their
    // values.
    fb::Query update(transaction,
                     QStringLiteral("update doc_acc_cnt set id_sys = :id_sys, id_color = :id_color, id_mont = :id_mont, "
                                    "params = :params, scheme2 = :scheme2, scheme = :scheme, spec_is_manual = 'F', "
                                    "perimetr = :perimetr, f_sqrt = :f_sqrt, w = :w, h = :h, id_diff = :id_diff "
                                    "where id_doc = :id_doc and id_str = :id_str"));
    update.setParam(QStringLiteral("id_doc"), idDoc);
    update.setParam(QStringLiteral("id_str"), idStr);
    bindProduct(update, transaction, izd, document, picture);
    update.execute();
    SaveIzdSpecToAcc(transaction, izd, idDoc, kol, idStr);
    RecalcAccLine(transaction, events, idDoc, idStr);
    unit.Commit();
}

void DeleteAccCnt(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr)
{
    TUnitOfWork unit(transaction);
    for (const QString &sql : {QStringLiteral("delete from doc_acc_cnt_aks where id_doc = :id_doc and id_str = :id_str"),
                               QStringLiteral("delete from doc_acc_cnt where id_doc = :id_doc and id_str = :id_str")}) {
        fb::Query q(transaction, sql);
        q.setParam(QStringLiteral("id_doc"), idDoc);
        q.setParam(QStringLiteral("id_str"), idStr);
        q.execute();
    }
    fb::Query lines(transaction, QStringLiteral("select id_str,ordno from doc_acc_cnt where id_doc = :id_doc order by id_str"));
    lines.setParam(QStringLiteral("id_doc"), idDoc);
    lines.execute();
    fb::Query renumber(transaction,
                       QStringLiteral("update doc_acc_cnt set ordno = :ordno where id_doc = :id_doc and id_str = :id_str"));
    for (int i = 1; lines.next(); ++i) {
        if (!lines.isNull(1) && lines.value(1).toInt() == i)
            continue;
        renumber.setParam(QStringLiteral("ordno"), i);
        renumber.setParam(QStringLiteral("id_doc"), idDoc);
        renumber.setParam(QStringLiteral("id_str"), lines.value(0));
        renumber.execute();
    }
    // The deleted line still counts in the stored totals until this call, so it belongs to the
    // same unit as the deletion.
    RecalcAccZagSyma(transaction, events, idDoc);
    unit.Commit();
}

// Accessory rows hold amounts for the whole line rather than for one product, which is why a
// change of the line's count has to be carried over to them.
void RescaleAccCntAks(fb::Transaction &transaction, int idDoc, int idStr, int oldKol, int newKol)
{
    // An old count of 0 gives no ratio to scale by and would divide by zero; with equal counts the
    // rows are right already.
    if (oldKol == 0 || oldKol == newKol)
        return;
    TUnitOfWork unit(transaction);
    // CNT is an integer column: the division runs in floating point, or 2
    // pieces on a line going from 3 to 6 products would become 0.
    for (const QString &sql :
         {QStringLiteral("update DOC_ACC_CNT_AKS set cnt = round(cast(cnt as double precision) / cast(:old_izd as double precision) * cast(:new_izd as double precision)) "
                         "where id_doc = :id_doc and id_str = :id_str and cnt > 0"),
          QStringLiteral("update DOC_ACC_CNT_AKS set kol = kol / cast(:old_izd as double precision) * cast(:new_izd as double precision) where id_doc = :id_doc and id_str = "
                         ":id_str")}) {
        // Both statements take the same four parameters. Going from 3 to 4 products, a count of 2
        // becomes 2.67 and is rounded to 3, while a quantity of 1.5 becomes 2 with no rounding.
        fb::Query q(transaction, sql);
        q.setParam(QStringLiteral("old_izd"), double(oldKol));
        q.setParam(QStringLiteral("new_izd"), double(newKol));
        q.setParam(QStringLiteral("id_doc"), idDoc);
        q.setParam(QStringLiteral("id_str"), idStr);
        q.execute();
    }
    unit.Commit();
}
