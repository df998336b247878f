/*
 * Turns the state a calculation left in the product into text for the user: warnings, price,
 * system caption, timing and accessory lines. The checks walk the product's contours and its
 * product-wide lists, and take an id of 0 as the sign that no setting was found for that place.
 * Every warning goes through AddCalcMessage, which drops repeats, so many places with the same
 * problem give one line. The product is only read here, so its calculation has to be finished
 * before these functions are called.
 */
#include "editor/inspector/InspCalc.h"

#include "core/DbUtils.h"
#include "core/Messages.h"
#include "editor/inspector/InspRows.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "platform/text/NumberFormat.h"

#include <QLocale>

namespace {

// A number in the general format: as short as it reads back.
QString General(double value)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 comes out as 0.3. QString::number
    // ignores the user's locale, so the decimal sign here is a point.
    return QString::number(value, 'g', 15);
}

// " (article) name" of a material, as the messages name one.
QString MatText(const TQXSpr_Mat &mat)
{
    return QStringLiteral(" (") + mat.art + QStringLiteral(") ") + mat.name;
}

// The kind tag is compared before the cast because a joint's end may also be a filling; null and
// other kinds both give null.
const TQXElem *AsElem(const TCadObject *o)
{
    return o && o->vid == TCadObject::VidElem ? static_cast<const TQXElem *>(o) : nullptr;
}

QString ElemMatText(const TCadObject *o)
{
    // An end that is no element still yields text, built from a default-constructed material, so
    // the message keeps its shape. That temporary lives until MatText has returned.
    const TQXElem *e = AsElem(o);
    return MatText(e ? e->mat.get() : TQXSpr_Mat());
}

// Reports a joint whose setting id stayed 0. Which id counts depends on the joint's kind: corner,
// T and point joints use SprRshSoedZag, filling joints use SprRshZapolnZag.
void SoedMessages(const TQXSoed &s, QStringList &out)
{
    switch (s.tip_soed) {
    case TQXSoed::TipCorner:
    case TQXSoed::TipT:
        if (s.SprRshSoedZag.id_soed == 0)
            AddCalcMessage(out, msg(MsgId::InspBadJointSetup) + ElemMatText(s.elem1) + u' ' + msg(MsgId::InspAnd) +
                                    ElemMatText(s.elem2) + u' ' + msg(MsgId::InspAngle) + u' ' + General(s.ugol));
        break;
    case TQXSoed::TipZapoln:
        if (s.SprRshZapolnZag.id_soed_zapoln == 0) {
            // The filling's thickness is the sum of its layers, so layers of 4, 16 and 4 are
            // reported as 24. It stays 0 when the first end is no filling.
            double thickness = 0;
            if (s.elem1 && s.elem1->vid == TCadObject::VidZapoln)
                for (const TQXSpr_Zapoln_Cnt &layer : static_cast<const TQXZapoln *>(s.elem1)->layers)
                    thickness += layer.mat.l;
            AddCalcMessage(out, msgFormat(MsgId::InspBadFillingAdjacency, thickness) +
                                    MatText(s.elem2 ? s.elem2->mat.get() : TQXSpr_Mat()));
        }
        break;
    case TQXSoed::TipPoint:
        if (s.SprRshSoedZag.id_soed == 0) {
            const TQXElem *e = AsElem(s.elem1);
            AddCalcMessage(out, msg(MsgId::InspBadMullionSplit) + ElemMatText(s.elem1) + u' ' + msg(MsgId::Color) +
                                    u' ' + (e ? e->color.name : QString()));
        }
        break;
    // Contour couplings add nothing here; AddCalcCheckMessages tests them in the product's own
    // joint list.
    default:
        break;
    }
}

} // namespace

void AddCalcMessage(QStringList &messages, const QString &text)
{
    // The comparison uses the trimmed text, because the stored entries are trimmed too; comparing
    // the raw text would let a copy with an extra blank through.
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty() && !messages.contains(trimmed))
        messages.append(trimmed);
}

void AddCalcCheckMessages(const TQXIzd &izd, const TCalcChecks &checks, QStringList &out)
{
    const QString colour = msg(MsgId::Color);
    // The order of the loops is the order in which the user reads the messages, since each one is
    // appended at the end.
    for (const auto &k : izd.konturs) {
        if (!k->furn_ok)
            AddCalcMessage(out, msg(MsgId::InspBadFittings) + u' ' + k->stv_id_furn_name + u'/' +
                                    k->stv_id_furn_var_name);
        for (const auto &s : k->soeds)
            SoedMessages(*s, out);
        for (const auto &z : k->zapolns) {
            if (!z->rsh_ok)
                AddCalcMessage(out, msg(MsgId::InspNoFillingMaterial));
            // The filling's own joints are tested by the same id as in SoedMessages but give a
            // different, shorter text, so one missing setting can appear in both forms.
            for (const TQXSoed *s : z->soeds)
                if (s->SprRshZapolnZag.id_soed_zapoln == 0)
                    AddCalcMessage(out, msg(MsgId::InspNoFillingAdjacency));
            for (const auto &re : z->rskl_elems)
                if (re->sys_profil.ID_SYS_STR == 0)
                    AddCalcMessage(out, msg(MsgId::InspNoGlazingElementVariant) + MatText(re->mat) + u' ' + colour +
                                            u' ' + re->color.name);
            for (const auto &rs : z->rskl_soeds)
                if (rs->SprRshSoedZag.id_soed == 0)
                    AddCalcMessage(out, msg(MsgId::InspNoGlazingJointVariant));
        }
        for (const auto &e : k->elems)
            if (e->sys_profil->ID_SYS_STR == 0)
                AddCalcMessage(out, msg(MsgId::InspCheckElementSetup) + MatText(e->mat) + u' ' + colour + u' ' +
                                        e->color.name + QStringLiteral(", ") + msg(MsgId::InspRadius) + u' ' +
                                        General(e->r) + QStringLiteral(", ") + msg(MsgId::InspSlopeAngle) + u' ' +
                                        General(e->alp_gor) + QStringLiteral(", ") + msg(MsgId::Length) + u' ' +
                                        General(e->length));
    }
    // Joints of other kinds in this list are passed over, as only a coupling of contours has an
    // SprRshPrilZag that matters here.
    for (const auto &s : izd.soeds)
        if (s->tip_soed == TQXSoed::TipKontur && s->SprRshPrilZag.id_pril == 0)
            AddCalcMessage(out, msg(MsgId::InspNoAdjacencyInProduct));
    for (const TQXCadSpecDetals &row : izd.spec_detals)
        if (row.color.id_color == 0)
            AddCalcMessage(out, msg(MsgId::InspNoColorForMaterial) + MatText(row.mat));
    for (const QString &line : izd.params) {
        // A parameter is a "name=value" line. Both "Depth" and "Depth=" are reported as Depth
        // without a value, while "Depth=70" passes; in the second case eq is 5 and the size 6, so
        // the sign is the last character.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || eq == line.size() - 1)
            AddCalcMessage(out, msg(MsgId::InspParamValueMissing) + (eq < 0 ? line : line.left(eq)) +
                                    msg(MsgId::InspForProduct));
    }
    // All three conditions are needed: nothing chosen, the system has something to choose from,
    // and the check is switched on. Without the second, systems that offer no mounting would
    // always be reported.
    if (izd.mont.id_mont == 0 && !izd.sys.mont.isEmpty() && checks.mont)
        AddCalcMessage(out, msg(MsgId::NoMountingChosen));
    if (izd.vst.id_vst == 0 && !izd.sys.vst.isEmpty() && checks.vst)
        AddCalcMessage(out, msg(MsgId::NoInsertChosen));
}

QString PriceText(double price, const QString &currency)
{
    QLocale locale;
    // Clearing the option forces digit groups even if the default locale was set to omit them. In
    // an English locale 1234.5 becomes 1,234.50.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return msg(MsgId::Price) + QStringLiteral(": ") + locale.toString(RoundDec(2, price), 'f', 2) + u' ' + currency;
}

QString SystemCaption(const QString &sysName)
{
    const QString word = msg(MsgId::InspSystem);
    const QString name = sysName.trimmed();
    // The character after the word must be a blank or the end of the name. A longer word that
    // merely begins with the same letters therefore still gets the caption in front.
    if (name.startsWith(word, Qt::CaseInsensitive) && (name.size() == word.size() || name.at(word.size()).isSpace()))
        return name;
    return word + u' ' + sysName;
}

QString SecondsText(double seconds)
{
    return formatFloat(seconds, QStringLiteral("###,##0.0000"), QLocale());
}

QString CalcTimeText(double seconds)
{
    return msg(MsgId::InspCalculation) + u' ' + SecondsText(seconds) + u' ' + msg(MsgId::Seconds);
}

QStringList AksLines(const TQXIzd &izd)
{
    QStringList lines;
    // Detached accessories stay in the list and are only marked, so the line index equals the
    // index in izd.akss.
    for (const auto &a : izd.akss)
        lines.append((a->is_del ? QStringLiteral("-- ") : QString()) + a->aks_nabor.name + u' ' +
                     msg(MsgId::InspAngle) + QStringLiteral(": ") + QString::number(a->angle) + u' ' +
                     msg(MsgId::Length) + u' ' + FormatPlain1(a->length));
    return lines;
}
