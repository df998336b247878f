/*
 * Builds a complete order line for a product without a construction. The two save functions fetch
 * the net or filling, draw its picture and hand saveLine a callback that computes the priced rows.
 * Within one savepoint saveLine inserts or rewrites the line row, adds the contour and the object,
 * then calls the callback and passes the result to writeRows. A filling's specification and its
 * glass colour come from the same query text, read in the caller's transaction.
 */
#include "orders/SaveLineIzd.h"

#include "engine/SpecLineIzd.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/ValueConv.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"
#include "platform/wmf/WmfWriter.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>
#include <functional>

namespace {

// Line kinds, stored in typ_izd. The object row numbers them the other way round: a net gets
// spr_vid 3 and a filling spr_vid 2, so one code cannot stand in for the other.
constexpr int kTypNet = 2;
constexpr int kTypZapoln = 3;

constexpr quint32 kBlack = 0x000000;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kGrey = 0x808080;

int roundInt(double v)
{
    return int(std::nearbyint(v));
}

double round3(double v)
{
    return RoundDec(3, v);
}

// The rows as the engine priced them, numbered in order.
void writeRows(fb::Transaction &tr, int idDoc, int idStr, const QList<TQXCadSpecDetals> &rows)
{
    fb::Query insert(tr, QStringLiteral("insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, "
                                        "id_detal, id_elem2, id_mat, id_color, kol, qty, koeff, zena_seb, zena_exp, w, h, "
                                        "alp1, alp2, r, more180) values (:id_doc, :id_str, 1, 1, :spr_vid, :id_detal, 0, "
                                        ":id_mat, :id_color, :kol, :qty, :koeff, :zena_seb, :zena_exp, :w, :h, 0, 0, 0, "
                                        "'F')"));
    int n = 0;
    for (const TQXCadSpecDetals &r : rows) {
        insert.setParam(QStringLiteral("id_doc"), idDoc);
        insert.setParam(QStringLiteral("id_str"), idStr);
        insert.setParam(QStringLiteral("spr_vid"), r.spr_vid);
        // Starts at 1 in each call without clashing: a rewritten line's old rows are already
        // deleted, and a new line has a fresh id_str. The fixed 1, 1 in the statement ties the
        // rows to the one contour and object saveLine inserts.
        insert.setParam(QStringLiteral("id_detal"), ++n);
        insert.setParam(QStringLiteral("id_mat"), r.mat->id_mat);
        insert.setParam(QStringLiteral("id_color"), r.color.id_color);
        insert.setParam(QStringLiteral("kol"), r.kol);
        insert.setParam(QStringLiteral("qty"), r.qty);
        insert.setParam(QStringLiteral("koeff"), r.koeff);
        insert.setParam(QStringLiteral("zena_seb"), r.zena_seb);
        insert.setParam(QStringLiteral("zena_exp"), r.zena_exp);
        insert.setParam(QStringLiteral("w"), r.w);
        insert.setParam(QStringLiteral("h"), r.h);
        insert.execute();
    }
}

// Every specification row of every element of every layer of the filling
// type: elements of the layer's material in its colour or colour 0.
const QString kZapolnSpecSql = QStringLiteral(
    "select e.vid vid_z, es.id_mat, es.id_color, es.kol, es.vid_rsh, es.razmer, es.koeff, es.step_round, es.sqrt_min, "
    "es.sqrt_max, zc.id_color layer_color, lc.vid vid_color, lc.id_color_in, lc.id_color_out, m.duble_raskr, "
    "m.koeff koeff_mat, lc.color layer_value, ec.color own_value "
    "from spr_zapoln_cnt zc "
    "join spr_zapoln_elem e on e.id_mat = zc.id_mat and (e.id_color = zc.id_color or e.id_color = 0) "
    "join spr_zapoln_elem_spec es on es.id_zapoln_elem = e.id_zapoln_elem "
    "left join spr_mat m on m.id_mat = es.id_mat "
    "left join spr_color lc on lc.id_color = zc.id_color "
    "left join spr_color ec on ec.id_color = es.id_color "
    "where zc.id_zapoln = :id_zapoln %1 order by zc.id_str, es.id_str");

// NULL reads as 0, which covers the left joins that find no material or colour. Callers spell the
// fields in capitals because Firebird reports unquoted names that way.
double num(const fb::Query &q, const char *field)
{
    const QVariant v = q.value(QLatin1String(field));
    return v.isNull() ? 0.0 : v.toDouble();
}

// The filling type's specification rows as the engine's records.
QList<ZapolnLineSpec> zapolnSpec(fb::Transaction &tr, int idZapoln)
{
    QList<ZapolnLineSpec> spec;
    // The empty argument drops the %1 filter, so elements of every vid are read; glassColor puts a
    // condition there instead.
    fb::Query q(tr, kZapolnSpecSql.arg(QString()));
    q.setParam(QStringLiteral("id_zapoln"), idZapoln);
    q.execute();
    while (q.next()) {
        ZapolnLineSpec &s = spec.emplace_back();
        s.vid_z = int(num(q, "VID_Z"));
        s.id_mat = int(num(q, "ID_MAT"));
        s.id_color = int(num(q, "ID_COLOR"));
        s.kol = num(q, "KOL");
        s.vid_rsh = int(num(q, "VID_RSH"));
        s.razmer = num(q, "RAZMER");
        s.koeff = num(q, "KOEFF");
        s.step_round = num(q, "STEP_ROUND");
        s.sqrt_min = num(q, "SQRT_MIN");
        s.sqrt_max = num(q, "SQRT_MAX");
        s.layer_color = int(num(q, "LAYER_COLOR"));
        s.vid_color = int(num(q, "VID_COLOR"));
        s.id_color_in = int(num(q, "ID_COLOR_IN"));
        s.id_color_out = int(num(q, "ID_COLOR_OUT"));
        s.duble_raskr = int(num(q, "DUBLE_RASKR"));
        s.koeff_mat = num(q, "KOEFF_MAT");
    }
    return spec;
}

// The glass of the filling picture: the colour of the first glass element's
// first specification row, kept only when that row's material is priced in
// a colour of that value; black otherwise.
quint32 glassColor(fb::Transaction &tr, int idZapoln)
{
    fb::Query q(tr, kZapolnSpecSql.arg(QStringLiteral("and e.vid = 1")));
    q.setParam(QStringLiteral("id_zapoln"), idZapoln);
    q.execute();
    if (!q.next())
        return kBlack;
    const int code = int(num(q, "ID_COLOR"));
    const int vidColor = int(num(q, "VID_COLOR"));
    // An ordinary colour id uses its own joined value, and -30 takes the layer's. Codes -31 and
    // -32 look up the layer colour's id_color_in or id_color_out, unless its vid is 0: code -31
    // with vid 1 and id_color_in 7 gives the value of colour 7, with vid 0 the layer's value.
    int value = int(num(q, "OWN_VALUE"));
    if (code == -30 || ((code == -31 || code == -32) && vidColor == 0))
        value = int(num(q, "LAYER_VALUE"));
    else if (code == -31 || code == -32)
        value = GetSprColorById(int(num(q, code == -31 ? "ID_COLOR_IN" : "ID_COLOR_OUT"))).color;
    for (const TQXSpr_Mat_Zena &price : GetSprMatById(int(num(q, "ID_MAT"))).prices)
        if (price.color->color == value)
            return quint32(value);
    return kBlack;
}

// Each layer's cached elements with a name, joined by the setting's
// separator, without the first character.
QString zapolnFormula(int idZapoln)
{
    const TQXSpr_Zapoln_Zag zag = GetSprZapolnZagById(idZapoln);
    const QString &setting = Settings().DIVIDE_FORM_ZAPOLN;
    const QString divide = setting.trimmed().isEmpty() ? QStringLiteral("x") : setting;
    QString text;
    // Matches elements to layers by the same rule as kZapolnSpecSql, but from the cache. A layer
    // may add several names or none. With the separator "x" and the names 4, 16 and 4 the text
    // becomes "x4x16x4", and mid(1) leaves "4x16x4".
    for (const TQXSpr_Zapoln_Cnt &layer : zag.layers)
        for (const TQXSpr_Zapoln_Elem &e : SprCache::current().books().zapolnElems)
            if (e.mat.id_mat == layer.mat.id_mat
                && (e.color.id_color == layer.color.id_color || e.color.id_color == 0) && !e.name.trimmed().isEmpty())
                text += divide + e.name;
    return text.mid(1);
}

// Writes both kinds of line. idSys and params reach the line row only when it is new; on a rewrite
// typ still picks the object's spr_vid. Because rows is a callback, the specification is computed
// inside the savepoint, and an exception from it leaves before release().
int saveLine(fb::Transaction &tr, int typ, int idDoc, int idStr, int idSys, int idDiff, int kol, int mode, double w,
             double h, double kurs, const QString &komment, const QString &params, const QString &elemName,
             const QByteArray &picture, const std::function<QList<TQXCadSpecDetals>()> &rows)
{
    if (mode != 0 && mode != 1)
        return 0;
    fb::Savepoint unit(tr);
    // The factors turn millimetres into square metres and metres: 1200 x 1400 gives an area of
    // 1.68 and a perimeter of 5.2. Both are for one piece; kol is not multiplied in.
    const double fSqrt = round3(w * h * 0.000001);
    const double perimetr = round3((w + h) * 2 * 0.001);
    if (mode == 0) {
        idStr = NextGenId(tr, Generator::GEN_ID_STR);
        fb::Query ordno(tr, QStringLiteral("SELECT max(ordno)+1 new_ordno FROM doc_acc_cnt where id_doc=:id_doc"));
        ordno.setParam(QStringLiteral("id_doc"), idDoc);
        ordno.execute();
        // For an order without lines max() returns one row holding NULL, so numbering starts at 1.
        // A highest ordno of 4 gives 5, whatever gaps lie below; a highest of -1 gives 0, which is
        // raised to 1.
        int next = ordno.next() && !ordno.isNull(0) ? ordno.value(0).toInt() : 1;
        if (next == 0)
            next = 1;
        // A new line starts with zero zena_seb and zena_exp; the engine's prices go into the
        // specification rows. The update below names neither column, so a rewritten line keeps its
        // values.
        fb::Query insert(tr, QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, scheme, scheme2, "
                                            "id_sys, id_color, f_sqrt, id_diff, komment, spec_is_manual, perimetr, params, "
                                            "zena_seb, zena_exp, w, h, kurs) values (:id_doc, :id_str, :ordno, :typ_izd, "
                                            ":kol, :scheme, null, :id_sys, null, :f_sqrt, :id_diff, :komment, 'F', "
                                            ":perimetr, :params, 0, 0, :w, :h, :kurs)"));
        insert.setParam(QStringLiteral("ordno"), next);
        insert.setParam(QStringLiteral("typ_izd"), typ);
        insert.setParam(QStringLiteral("id_sys"), idSys);
        insert.setParam(QStringLiteral("params"), params);
        insert.setParam(QStringLiteral("id_doc"), idDoc);
        insert.setParam(QStringLiteral("id_str"), idStr);
        insert.setParam(QStringLiteral("kol"), kol);
        insert.setParam(QStringLiteral("scheme"), picture);
        insert.setParam(QStringLiteral("f_sqrt"), fSqrt);
        insert.setParam(QStringLiteral("id_diff"), idDiff);
        insert.setParam(QStringLiteral("komment"), komment);
        insert.setParam(QStringLiteral("perimetr"), perimetr);
        insert.setParam(QStringLiteral("w"), w);
        insert.setParam(QStringLiteral("h"), h);
        insert.setParam(QStringLiteral("kurs"), kurs);
        insert.execute();
    } else {
        // The inserts below use contour 1, object 1 and id_detal from 1 again, so the old rows
        // must go first. A table name cannot be a query parameter and is therefore put into the
        // text.
        for (const char *table : {"doc_acc_cnt_cons", "doc_acc_cnt_elem", "doc_acc_cnt_detals"}) {
            fb::Query del(tr, QStringLiteral("delete from %1 where id_doc = :id_doc and id_str = :id_str").arg(QLatin1String(table)));
            del.setParam(QStringLiteral("id_doc"), idDoc);
            del.setParam(QStringLiteral("id_str"), idStr);
            del.execute();
        }
        fb::Query update(tr, QStringLiteral("update doc_acc_cnt set kol=:kol, id_diff=:id_diff, scheme=:scheme, "
                                            "komment=:komment, perimetr=:perimetr, f_sqrt=:f_sqrt, "
                                            "spec_is_manual=:spec_is_manual, w=:w, h=:h,kurs = :kurs where "
                                            "id_doc=:id_doc and id_str=:id_str"));
        update.setParam(QStringLiteral("spec_is_manual"), QStringLiteral("F"));
        update.setParam(QStringLiteral("id_doc"), idDoc);
        update.setParam(QStringLiteral("id_str"), idStr);
        update.setParam(QStringLiteral("kol"), kol);
        update.setParam(QStringLiteral("scheme"), picture);
        update.setParam(QStringLiteral("f_sqrt"), fSqrt);
        update.setParam(QStringLiteral("id_diff"), idDiff);
        update.setParam(QStringLiteral("komment"), komment);
        update.setParam(QStringLiteral("perimetr"), perimetr);
        update.setParam(QStringLiteral("w"), w);
        update.setParam(QStringLiteral("h"), h);
        update.setParam(QStringLiteral("kurs"), kurs);
        update.execute();
    }
    fb::Query cons(tr, QStringLiteral("insert into doc_acc_cnt_cons (id_doc, id_str, id_cons, id_parent_kontur, id_furn, "
                                      "id_furn_var, id_furn_tip, stv_params, w, h, f_sqrt, perimetr, n_pl) values (:id_doc, "
                                      ":id_str, 1, 0, 0, 0, 0, '', :w, :h, :f_sqrt, :perimetr, 0)"));
    fb::Query elem(tr, QStringLiteral("insert into doc_acc_cnt_elem (id_doc, id_str, id_elem, spr_vid, spr_id, id_cons, "
                                      "name, w, h, perimetr, f_sqrt, scheme, alp_gor, n_stor, alp1, alp2, r, x1, y1, x2, y2, "
                                      "corn1, corn2, is_quad) values (:id_doc, :id_str, 1, :spr_vid, 0, 1, :name, :w, :h, "
                                      ":perimetr, :f_sqrt, :scheme, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)"));
    // These parameters belong to the object alone and must be set before the loop, which executes
    // each query once the shared sizes are in. The picture is the same one the line row holds.
    elem.setParam(QStringLiteral("spr_vid"), typ == kTypNet ? 3 : 2);
    elem.setParam(QStringLiteral("name"), elemName);
    elem.setParam(QStringLiteral("scheme"), picture);
    for (fb::Query *q : {&cons, &elem}) {
        q->setParam(QStringLiteral("id_doc"), idDoc);
        q->setParam(QStringLiteral("id_str"), idStr);
        q->setParam(QStringLiteral("w"), w);
        q->setParam(QStringLiteral("h"), h);
        q->setParam(QStringLiteral("f_sqrt"), fSqrt);
        q->setParam(QStringLiteral("perimetr"), perimetr);
        q->execute();
    }
    writeRows(tr, idDoc, idStr, rows());
    unit.release();
    return idStr;
}

} // namespace

// Draws the product at one unit per unit of size from 0, 0. The extra 120 units to the right and
// below hold the dimensions: text from 10 to 90, the dimension line at 100, extension lines up to
// 105. Later shapes cover earlier ones, so their order matters. glass has no effect on a net.
QByteArray LineIzdPicture(int typIzd, double w, double h, quint32 glass)
{
    const int W = roundInt(w + 120);
    const int H = roundInt(h + 120);
    const auto pt = [](double x, double y) { return QPoint(roundInt(x), roundInt(y)); };
    // Sized by the difference of the rounded corners, because QRect's two-point form counts both
    // corners in and would be one unit larger.
    const auto rect = [&](double x1, double y1, double x2, double y2) {
        return QRect(pt(x1, y1), QSize(roundInt(x2) - roundInt(x1), roundInt(y2) - roundInt(y1)));
    };
    WmfWriter wmf;
    wmf.setPlaceableHeader(QRect(0, 0, W, H), 96);
    wmf.setWindowOrg(QPoint(0, 0));
    wmf.setWindowExt(QSize(W, H));
    wmf.selectObject(wmf.createPen(0, 1, kBlack));
    const auto brush = [&wmf](quint32 color) {
        const int b = wmf.createBrush(0, color);
        wmf.selectObject(b);
        return b;
    };
    if (typIzd == kTypNet) {
        const int white = brush(kWhite);
        wmf.rectangle(rect(0, 0, w, h));
        // The corner squares stay visible because the grey field starts 20 in from each side: for
        // 1000 x 1500 the last square begins at 980, 1480, just where the field ends.
        for (const QPointF &c : {QPointF(0, 0), QPointF(w - 20, 0), QPointF(0, h - 20), QPointF(w - 20, h - 20)})
            wmf.rectangle(rect(c.x(), c.y(), c.x() + 20, c.y() + 20));
        brush(kGrey);
        wmf.rectangle(rect(20, 20, w - 20, h - 20));
        wmf.selectObject(white);
    } else {
        // The glass is laid over the full black rectangle, 10 in from each side, which leaves a
        // black border.
        brush(kBlack);
        wmf.rectangle(rect(0, 0, w, h));
        brush(glass);
        wmf.rectangle(rect(10, 10, w - 10, h - 10));
    }

    QFont font(QStringLiteral("Arial"));
    // This font only measures the texts, so its face and size must match the metafile fonts below
    // or the centring drifts.
    font.setPixelSize(80);
    const QFontMetricsF metrics(font);
    const QString widthText = QString::number(w, 'g', 15);
    const QString heightText = QString::number(h, 'g', 15);
    wmf.setBkColor(kWhite);
    wmf.setBkMode(2);
    WmfFont face;
    face.height = 80;
    face.faceName = "Arial";
    const int across = wmf.createFont(face);
    // Windows counts the angle in tenths of a degree: 900 is a quarter turn anticlockwise, so the
    // text reads upward.
    face.escapement = 900;
    face.orientation = 900;
    const int upward = wmf.createFont(face);
    wmf.selectObject(across);
    wmf.textOut(pt(w / 2 - metrics.horizontalAdvance(widthText) / 2, h + 10), widthText.toLatin1());
    wmf.selectObject(upward);
    // Upward text runs towards smaller y, so it starts half its length below the middle: for h
    // 1400 and a length of 160, at 700 + 80 = 780. The width text above starts half its length to
    // the left instead.
    wmf.textOut(pt(w + 10, h / 2 + metrics.horizontalAdvance(heightText) / 2), heightText.toLatin1());

    const auto line = [&](double x1, double y1, double x2, double y2) {
        wmf.moveTo(pt(x1, y1));
        wmf.lineTo(pt(x2, y2));
    };
    line(0, h, 0, h + 105);
    line(w, h, w, h + 105);
    line(0, h + 100, w, h + 100);
    line(w, 0, w + 105, 0);
    line(w, h, w + 105, h);
    line(w + 100, 0, w + 100, h);
    brush(kBlack);
    // Each arrowhead has its tip at the end of a dimension line and a base 10 wide, 50 further in.
    // For w 1200 the second one runs from x 1200 back to 1150.
    wmf.polygon({pt(0, h + 100), pt(50, h + 105), pt(50, h + 95)});
    wmf.polygon({pt(w, h + 100), pt(w - 50, h + 105), pt(w - 50, h + 95)});
    wmf.polygon({pt(w + 100, 0), pt(w + 105, 50), pt(w + 95, 50)});
    wmf.polygon({pt(w + 100, h), pt(w + 105, h - 50), pt(w + 95, h - 50)});
    return wmf.data();
}

// idMosk becomes a new line's id_sys. A rewrite prices with the params given here while the line
// keeps its stored ones, so the caller must pass matching ones. The callback may capture locals by
// reference because saveLine calls it before returning.
int SaveIzdToAcc(fb::Transaction &transaction, int idDoc, int idStr, int idMosk, int idDiff, int kol, int mode, double w,
                 double h, double kurs, const QString &komment, const QString &params)
{
    TQXSpr_mosk_zag net;
    GetSprMoskZagById(idMosk, net);
    const QStringList paramList = SplitParamLines(params);
    // Stored as the line dialog writes it back, so that opening the line and
    // pressing OK prices it the same.
    return saveLine(transaction, kTypNet, idDoc, idStr, idMosk, idDiff, kol, mode, w, h, kurs, komment,
                    paramList.join(QLatin1Char('\n')), net.name,
                    LineIzdPicture(kTypNet, w, h, kBlack), [&] { return NetLineRows(net, w, h, paramList); });
}

int SaveZapolnIzdToAcc(fb::Transaction &transaction, int idDoc, int idStr, int idZapoln, int idDiff, int kol, int mode,
                       double w, double h, double kurs, const QString &komment)
{
    TQXSpr_Zapoln_Zag zag;
    // The mode is tested here as well, before the formula, glass colour and picture are worked out
    // for a call that would write nothing.
    if ((mode != 0 && mode != 1) || !GetSprZapolnZagById(idZapoln, zag))
        return 0;
    return saveLine(transaction, kTypZapoln, idDoc, idStr, idZapoln, idDiff, kol, mode, w, h, kurs, komment, QString(),
                    zapolnFormula(idZapoln), LineIzdPicture(kTypZapoln, w, h, glassColor(transaction, idZapoln)),
                    [&] { return ZapolnLineRows(zapolnSpec(transaction, idZapoln), w, h); });
}
