/*
 * Reads and writes order data through SQL on the caller's transaction. A new header runs through a
 * fixed chain: TakeAccDocNum reserves a number in docnum_lock, the header row is inserted with it,
 * and ReleaseTakenAccDocNum then drops the reservation, since the row itself now holds the number.
 * Attached files get a JPEG preview made before their row is written. An accessory set passes
 * through three filters (side angle, parameter conditions, price in the resolved colour) before
 * any of its rows is inserted. The functions that insert rows open a TUnitOfWork and commit it
 * last, so an exception on the way leaves before the commit.
 */
#include "orders/AccOperations.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/Geometry.h"
#include "model/MatPrice.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "orders/AccLock.h"
#include "orders/AccSums.h"
#include "orders/EventScripts.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

// Numbers tried past the first before taking one gives up.
constexpr int kTakeAttempts = 100;

// Runs a query of the form "select max(...)" whose parameters are already set. Such a query
// returns one row holding NULL when nothing matches, and that becomes 0, so callers that add 1
// start counting at 1.
int maxValue(fb::Query &q)
{
    q.execute();
    return q.next() && !q.isNull(0) ? q.value(0).toInt() : 0;
}

// Tells whether the query yields a row; its columns are not looked at. The keys of the map are the
// parameter names without the colon.
bool exists(fb::Transaction &transaction, const QString &sql, const QVariantMap &params)
{
    fb::Query q(transaction, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    return q.next();
}

// Turns 0 and negative values into an empty variant, which is bound as NULL: 5 stays 5, while 0
// and -1 become NULL.
QVariant nullIfNotAbove0(int value)
{
    return value > 0 ? QVariant(value) : QVariant();
}

// The colour of a set line: the codes -30, -31 and -32 stand for the chosen
// colour, its inner and its outer colour.
int resolveLineColor(int lineColor, const TQXSpr_Color &chosen)
{
    // With vid 0 the colour has no separate sides, so all three codes give id_color. For id_color
    // 7, inner 3 and outer 9, code -31 gives 3 and -32 gives 9 when vid is 1, but both give 7 when
    // vid is 0.
    const bool twoSided = chosen.vid != 0;
    switch (lineColor) {
    case -30:
        return chosen.id_color;
    case -31:
        return twoSided ? chosen.id_color_in : chosen.id_color;
    case -32:
        return twoSided ? chosen.id_color_out : chosen.id_color;
    // Every other value is a colour the set line fixes itself; it is kept whatever colour was
    // chosen.
    default:
        return lineColor;
    }
}

// One row of aks_nabor_cnt. The fields stand in the order of the select list in applyingLines,
// which fills them by position, so a new field must be added at the same place in the struct, the
// select and the braces.
struct NaborLine
{
    int id_str = 0;
    int id_mat = 0;
    int id_color = 0;
    int kol = 0;
    double razmer = 0;
    double koeff = 0;
    double step_round = 0;
    int vid_rsh = 0;
};

// The set's lines for the side whose parameter conditions all appear in the
// list (without regard to case).
QList<NaborLine> applyingLines(fb::Transaction &transaction, int idNabor, int sideAngle, const QStringList &params)
{
    // Both ends of the angle range count: a line with the range 0 to 90 applies at 0 and at 90.
    // The order by id_str is also the order in which the lines are later written.
    fb::Query q(transaction, QStringLiteral("select id_str, id_mat, id_color, kol, razmer, koeff, step_round, vid_rsh "
                                            "from aks_nabor_cnt where id_nabor = :id_nabor "
                                            "and :alp between alp_min and alp_max order by id_str"));
    q.setParam(QStringLiteral("id_nabor"), idNabor);
    q.setParam(QStringLiteral("alp"), sideAngle);
    q.execute();
    QList<NaborLine> lines;
    while (q.next()) {
        lines.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                      q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toInt()});
    }
    // The left join keeps a condition that has no value row. Its value then reads as an empty
    // string and the entry becomes "name=", which the parameter list must contain in just that
    // form.
    fb::Query conditions(transaction, QStringLiteral("select n.name, v.fvalue from spr_rsh_param_prim p "
                                                     "join rsh_param_name n on n.id_param_name = p.id_param_name "
                                                     "left join rsh_param_value v on v.id_param_value = p.id_param_value "
                                                     "where p.id_sys = 0 and p.vid = 6 and p.id_obj_zag = :id_nabor "
                                                     "and p.id_obj_cnt = :id_str"));
    QList<NaborLine> applying;
    for (const NaborLine &line : std::as_const(lines)) {
        conditions.setParam(QStringLiteral("id_nabor"), idNabor);
        conditions.setParam(QStringLiteral("id_str"), line.id_str);
        conditions.execute();
        // A line without conditions never enters the loop below and so applies at once; with
        // several conditions, one missing entry is enough to drop the line.
        bool applies = true;
        while (conditions.next()) {
            const QString entry = conditions.value(0).toString() + QLatin1Char('=') + conditions.value(1).toString();
            // Compares whole entries, not parts of them: "Side=Left" meets "side=left" but not
            // "Side=Left2".
            if (!params.contains(entry, Qt::CaseInsensitive))
                applies = false;
        }
        // Closes the result so that the same query can run again with the next line's id_str.
        conditions.close();
        if (applies)
            applying.append(line);
    }
    return applying;
}

} // namespace

// Looks at order headers alone and not at docnum_lock, so the number may already be reserved by
// someone else. Gaps are not filled: with 40 and 42 in use the answer is 43.
int NextAccDocNum(fb::Transaction &transaction, int depno, const QDate &date)
{
    fb::Query q(transaction, QStringLiteral("select max(docnum) from doc_acc_zag where depno = :depno and docyear = :docyear"));
    q.setParam(QStringLiteral("depno"), depno);
    q.setParam(QStringLiteral("docyear"), date.year());
    return maxValue(q) + 1;
}

// Starts one above the highest number in use or reserved, then tries to reserve upwards until a
// number is held and no header uses it. Must run in the transaction that inserts the header,
// because the reservation row belongs to that transaction.
int TakeAccDocNum(fb::Transaction &transaction, int depno, int year)
{
    // Called before either maximum is read, so that the starting number reflects whatever this
    // call leaves behind.
    FreeGoneAccDocNums(transaction, depno);
    fb::Query inOrders(transaction,
                       QStringLiteral("select max(docnum) from doc_acc_zag where depno = :depno and docyear = :docyear"));
    inOrders.setParam(QStringLiteral("depno"), depno);
    inOrders.setParam(QStringLiteral("docyear"), year);
    // Asks by department only, so a reservation made for another year raises the start as well.
    // With 41 the highest order number and 43 the highest reservation, the first number tried is
    // 44.
    fb::Query reserved(transaction, QStringLiteral("select max(docnum) from docnum_lock where depno = :depno"));
    reserved.setParam(QStringLiteral("depno"), depno);
    int docnum = qMax(maxValue(inOrders), maxValue(reserved)) + 1;
    fb::Query reserve(transaction, QStringLiteral("insert into docnum_lock (depno, docnum, att_id) values (:depno, :docnum, current_connection)"));
    fb::Query taken(transaction, QStringLiteral("select first 1 1 from doc_acc_zag "
                                                "where depno = :depno and docyear = :docyear and docnum = :docnum"));
    // Ends only by return or throw. Both counters advance together, also on continue, so with a
    // start of 44 the last number tried is 144, on attempt 100.
    for (int attempt = 0;; ++attempt, ++docnum) {
        // A savepoint for each number: a failed or unwanted reservation is undone alone, and the
        // caller's earlier work in the transaction stays.
        fb::Savepoint step(transaction);
        try {
            reserve.setParam(QStringLiteral("depno"), depno);
            reserve.setParam(QStringLiteral("docnum"), docnum);
            reserve.execute();
        } catch (const fb::Error &e) {
            step.rollback();
            // A unique key error or a lock conflict means that another reservation has this
            // number, so the next one is tried. Any other error would come back for every number
            // and is passed on at once; on the last attempt a busy number is passed on too, as the
            // database's own error.
            const bool busy = e.kind() == fb::ErrorKind::UniqueKey || e.kind() == fb::ErrorKind::LockConflict;
            if (!busy || attempt >= kTakeAttempts)
                throw;
            continue;
        }
        // Held now: a header with this number that another workstation
        // published before the reservation went in is seen here.
        taken.setParam(QStringLiteral("depno"), depno);
        taken.setParam(QStringLiteral("docyear"), year);
        taken.setParam(QStringLiteral("docnum"), docnum);
        taken.execute();
        const bool used = taken.next();
        taken.close();
        if (!used) {
            // Gives up only the savepoint; the reservation row stays in the transaction until
            // ReleaseTakenAccDocNum deletes it.
            step.release();
            return docnum;
        }
        // Takes the reservation back as well, otherwise docnum_lock would keep a row for a number
        // that an order already uses.
        step.rollback();
        if (attempt >= kTakeAttempts)
            throw fb::Error(QStringLiteral("No free order number in department %1").arg(depno));
    }
}

// Finds the row by department and number and not by its att_id, so the caller must pass the number
// it took itself. Deleting nothing is no error.
void ReleaseTakenAccDocNum(fb::Transaction &transaction, int depno, int docnum)
{
    fb::Query q(transaction, QStringLiteral("delete from docnum_lock where depno = :depno and docnum = :docnum"));
    q.setParam(QStringLiteral("depno"), depno);
    q.setParam(QStringLiteral("docnum"), docnum);
    q.execute();
}

// Joins id, number, currency and rate into one insert. The caller's docnum is changed only after
// the commit, so it keeps its old value when an exception is thrown.
int NewAccZag(fb::Transaction &transaction, const QString &komment, const std::optional<QString> &prim,
              const QDateTime &docdate, int cloudIdDoc, int cloudStatus, int idStatus, int depno, int idBlank,
              int idPred, int &docnum)
{
    TUnitOfWork unit(transaction);
    const int idDoc = NextGenId(transaction, Generator::GEN_ID_DOC);
    // The year comes from docdate and not from today: an order dated in December but entered in
    // January is numbered in the old year.
    const int number = TakeAccDocNum(transaction, depno, docdate.date().year());
    const int idVal = GetValBase(transaction);
    fb::Query q(transaction,
                QStringLiteral("insert into doc_acc_zag (id_doc, cloud_id_doc, cloud_status, status, id_blank, id_pred, "
                               "docnum, depno, docdate, komment, prim, id_val, kurs, date_create, vid_create, s_not_mont, "
                               "is_pack, is_fact, s_acc_prc, s_acc_syma, s_izd_prc, s_izd_syma, s_aks_prc, s_aks_syma, "
                               "s_job_prc, s_job_syma, s_only_bauart) values (:id_doc, :cloud_id_doc, :cloud_status, "
                               ":status, :id_blank, :id_pred, :docnum, :depno, :docdate, :komment, :prim, :id_val, :kurs, "
                               ":date_create, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '0')"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("cloud_id_doc"), nullIfNotAbove0(cloudIdDoc));
    // A status given without a cloud id is dropped: id 0 with status 5 stores NULL in both
    // columns.
    q.setParam(QStringLiteral("cloud_status"), cloudIdDoc > 0 ? nullIfNotAbove0(cloudStatus) : QVariant());
    q.setParam(QStringLiteral("status"), nullIfNotAbove0(idStatus));
    // Here and in the next line only 0 becomes NULL; unlike with nullIfNotAbove0, a negative id is
    // passed on as it is.
    q.setParam(QStringLiteral("id_blank"), idBlank != 0 ? QVariant(idBlank) : QVariant());
    q.setParam(QStringLiteral("id_pred"), idPred != 0 ? QVariant(idPred) : QVariant());
    q.setParam(QStringLiteral("docnum"), number);
    q.setParam(QStringLiteral("depno"), depno);
    q.setParam(QStringLiteral("docdate"), docdate.date());
    q.setParam(QStringLiteral("komment"), komment);
    q.setParam(QStringLiteral("prim"), prim ? QVariant(*prim) : QVariant());
    q.setParam(QStringLiteral("id_val"), idVal);
    // The rate is that of today, even when docdate lies in the past or the future.
    q.setParam(QStringLiteral("kurs"), GetValKurs(transaction, idVal, QDate::currentDate()));
    q.setParam(QStringLiteral("date_create"), QDateTime::currentDateTime());
    q.execute();
    // Must follow the insert: until the header row exists, the reservation is what keeps the
    // number taken.
    ReleaseTakenAccDocNum(transaction, depno, number);
    unit.Commit();
    docnum = number;
    return idDoc;
}

// Decodes the bytes as an image and encodes the result again. An empty result stands for two
// cases, bytes that cannot be decoded and a failed JPEG encoding, and AddAccFile stores NULL for
// both.
QByteArray AccFilePreview(const QByteArray &body, int size)
{
    QBuffer in;
    in.setData(body);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    // Only shrinks, keeping the proportions: with size 200 a picture of 800 by 400 becomes 200 by
    // 100, and one of 150 by 100 stays. A size of 0 or less turns scaling off.
    if (size > 0 && (picture.width() > size || picture.height() > size))
        picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(80);
    if (!writer.write(picture))
        return {};
    return out;
}

// Does not report failure through its result, which is true on each normal return; a database
// error leaves as an exception and the unit is not committed.
bool AddAccFile(fb::Transaction &transaction, int idDoc, const std::optional<QString> &fileGuid,
                const QString &fileName, const QString &fileExt, const std::optional<QString> &komment,
                const QByteArray &body)
{
    TUnitOfWork unit(transaction);
    // The number is looked up among the files of this order only, so id_file is unique together
    // with id_doc and not by itself.
    const int idFile = NextMaxId(transaction, IdTable::DOC_ACC_FILES, IdColumn::ID_FILE, {{IdColumn::ID_DOC, idDoc}});
    const QByteArray preview = AccFilePreview(body, Settings().PREVIEW_SIZE);
    fb::Query q(transaction, QStringLiteral("insert into doc_acc_files (id_doc, id_file, komment, body, file_guid, "
                                            "file_name, file_ext, preview) values (:id_doc, :id_file, :komment, :body, "
                                            ":file_guid, :file_name, :file_ext, :preview)"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_file"), idFile);
    q.setParam(QStringLiteral("komment"), komment ? QVariant(*komment) : QVariant());
    q.setParam(QStringLiteral("body"), body);
    q.setParam(QStringLiteral("file_guid"), fileGuid ? QVariant(*fileGuid) : QVariant());
    // Only a null string becomes NULL here and for the extension; an empty but non-null one is
    // stored as text. An extension "pdf" is written as "PDF".
    q.setParam(QStringLiteral("file_name"), fileName.isNull() ? QVariant() : QVariant(fileName));
    q.setParam(QStringLiteral("file_ext"), fileExt.isNull() ? QVariant() : QVariant(fileExt.toUpper()));
    q.setParam(QStringLiteral("preview"), preview.isEmpty() ? QVariant() : QVariant(preview));
    q.execute();
    unit.Commit();
    return true;
}

// Looks up the header by department, number and year, then asks three tables about the id it
// found. Nothing is written.
void GetAccStateByNumber(fb::Transaction &transaction, int docnum, int depno, int year, TAccState &state)
{
    // Clears what an earlier call left in state, so that an order that is not found ends with
    // every flag false and idDoc 0.
    state = TAccState();
    fb::Query q(transaction, QStringLiteral("select first 1 id_doc, is_fact from doc_acc_zag "
                                            "where depno = :depno and docnum = :docnum and docyear = :docyear"));
    q.setParam(QStringLiteral("depno"), depno);
    q.setParam(QStringLiteral("docnum"), docnum);
    q.setParam(QStringLiteral("docyear"), year);
    q.execute();
    if (!q.next())
        return;
    const int idDoc = q.value(0).toInt();
    state.exists = true;
    state.idDoc = idDoc;
    // Only the value 1 counts as ready; NULL reads as 0 and gives false.
    state.ready = q.value(1).toInt() == 1;
    const QVariantMap id = {{QStringLiteral("id"), idDoc}};
    state.hasPayments = exists(transaction, QStringLiteral("select first 1 1 from doc_acc_plat where id_doc = :id"), id);
    // In doc_pack_cnt the column id_doc names the package and id_doc_acc the order, hence the
    // different column from the other two checks.
    state.inPackage = exists(transaction, QStringLiteral("select first 1 1 from doc_pack_cnt where id_doc_acc = :id"), id);
    state.hasMoves = exists(transaction, QStringLiteral("select first 1 1 from doc_moves_brig where id_doc = :id"), id);
}

// Works in two passes over the same lines: the first only looks for prices and shows messages, the
// second writes. That way a set is never half inserted because a later line has no price.
void AddAksNaborToAcc(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr, int idNabor,
                      int count, double width, double height, const QString &isCad, int sideAngle,
                      const QStringList &params, int idColor, double kurs, int notCounted)
{
    const TQXSpr_Color chosen = GetSprColorById(idColor);
    // Any value other than -1 goes into s_not as the caller gave it.
    if (notCounted == -1)
        notCounted = GetAksNaborZag(idNabor).s_not ? 1 : 0;

    const QList<NaborLine> lines = applyingLines(transaction, idNabor, sideAngle, params);
    // Set by the first line without a price, but the loop goes on, so that the user learns of all
    // such lines in one go.
    bool refused = false;
    for (const NaborLine &line : lines) {
        const int color = resolveLineColor(line.id_color, chosen);
        // Checked where the price is taken from, so that no line passes
        // and is then written without its price.
        if (MatColorPrice(line.id_mat, color).found)
            continue;
        refused = true;
        const TQXSpr_Mat mat = GetSprMatById(line.id_mat);
        ShowMessage(msg(MsgId::AccessorySetNoColor) + GetSprColorById(color).name + QLatin1Char(' ')
                    + msg(MsgId::AccessorySetForMaterial) + QStringLiteral(" (") + mat.art + QStringLiteral(") ")
                    + mat.name);
    }

    // Opened even when the set is refused or has no applying lines, because the event scripts
    // below still run and belong to this unit.
    TUnitOfWork unit(transaction);
    if (!refused && !lines.isEmpty()) {
        // All rows of one call share this number. With AKS_SPLIT_NABOR on, it is one above the
        // highest in the whole order, not just in this order line: after 2 comes 3. With it off,
        // the rows carry 0.
        int setNumber = 0;
        if (Settings().AKS_SPLIT_NABOR) {
            fb::Query q(transaction, QStringLiteral("select max(id_aks_nabor) from doc_acc_cnt_aks where id_doc = :id_doc"));
            q.setParam(QStringLiteral("id_doc"), idDoc);
            setNumber = maxValue(q) + 1;
        }
        fb::Query insert(transaction,
                         QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_str, id_nabor, id_oper, id_mat, id_color, "
                                        "is_cad, koeff, massa, zena_seb, zena_exp, kurs, s_not, id_aks_nabor, cnt, w, h, kol) "
                                        "values (:id_doc, :id_str, :id_nabor, :id_oper, :id_mat, :id_color, :is_cad, :koeff, "
                                        ":massa, :zena_seb, :zena_exp, :kurs, :s_not, :id_aks_nabor, :cnt, :w, :h, :kol)"));
        for (const NaborLine &line : lines) {
            const int color = resolveLineColor(line.id_color, chosen);
            const TQXSpr_Mat mat = GetSprMatById(line.id_mat);
            const TMatPrice price = MatColorPrice(mat, color);
            const int n = line.kol * count;
            // Only the kinds 1 and 2 take a size from the width; other lines get 0. With razmer
            // 50, width 950 and koeff 1.1 the value is 1100 before it is rounded by step_round.
            const double size =
                line.vid_rsh == 1 || line.vid_rsh == 2 ? RoundToStep((line.razmer + width) * line.koeff, line.step_round) : 0;
            // Left empty unless the material's kind sets them, so that cnt, w and h are stored as
            // NULL for materials outside kinds 1 and 2. Each branch sets kol.
            QVariant cnt, w, h, kol;
            // Kind 1 is measured by length and kind 2 by area. For size 1100 and 4 pieces, kind 1
            // gives kol 4400, and kind 2 multiplies that by height. Otherwise kol is the plain
            // count, 4, or size times count when the line has a size.
            switch (mat.tip_razmer) {
            case 1:
                cnt = n;
                w = size;
                kol = size * n;
                break;
            case 2:
                cnt = n;
                w = size;
                h = height;
                kol = size * n * height;
                break;
            default:
                kol = size != 0 ? size * n : n;
                break;
            }
            insert.setParam(QStringLiteral("id_doc"), idDoc);
            insert.setParam(QStringLiteral("id_str"), idStr);
            insert.setParam(QStringLiteral("id_nabor"), idNabor);
            // Asked again for each line, after the previous row went in, so that each row gets the
            // next id. Taken once before the loop, it would repeat.
            insert.setParam(QStringLiteral("id_oper"), NextMaxId(transaction, IdTable::DOC_ACC_CNT_AKS, IdColumn::ID_OPER,
                                                                 {{IdColumn::ID_DOC, idDoc}}));
            insert.setParam(QStringLiteral("id_mat"), line.id_mat);
            insert.setParam(QStringLiteral("id_color"), color);
            insert.setParam(QStringLiteral("is_cad"), isCad);
            // This is the material's own koeff; the set line's koeff has already gone into size
            // and is not stored.
            insert.setParam(QStringLiteral("koeff"), mat.koeff);
            insert.setParam(QStringLiteral("massa"), mat.massa);
            insert.setParam(QStringLiteral("zena_seb"), price.zena_seb);
            insert.setParam(QStringLiteral("zena_exp"), price.zena_exp);
            insert.setParam(QStringLiteral("kurs"), kurs);
            insert.setParam(QStringLiteral("s_not"), notCounted);
            insert.setParam(QStringLiteral("id_aks_nabor"), setNumber);
            insert.setParam(QStringLiteral("cnt"), cnt);
            insert.setParam(QStringLiteral("w"), w);
            insert.setParam(QStringLiteral("h"), h);
            insert.setParam(QStringLiteral("kol"), kol);
            insert.execute();
        }
    }
    // Runs after the inserts and before the commit, so that scripts working in this transaction
    // see the new rows, and an exception from here keeps those rows from being committed.
    RunEventsAksNaborAdd(transaction, events, idDoc, idStr);
    unit.Commit();
}
