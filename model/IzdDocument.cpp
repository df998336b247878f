/*
 * Writes a product as an XML document and reads it back, refusing input that is malformed, too
 * deep, too large or inconsistent. LoadIzdDocument() finds the first product element and either
 * builds a rectangle from its attributes (kind 0) or has IzdReader read the whole tree (kind 1).
 * XmlWalk steps the shared XML reader while HeldCounts bounds what is kept; both throw
 * IzdDocumentError, which loading turns into a message and a null result. IzdReader creates the
 * objects first, noting the ids they name, and ties the pointers in Link().
 * IzdDocumentSaveRefusal() weighs a finished document against the same bounds.
 */
#include "model/IzdDocument.h"

#include "core/Messages.h"
#include "core/ValueConv.h"
#include "core/Version.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"
#include "platform/guard/XmlGuard.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamWriter>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Both names belong to the stored form: changing either makes documents already written
// unreadable.
const QString kRoot = QStringLiteral("Orvanex_4");
const QString kIzd = QStringLiteral("izd");

// Calls `line(start, length)` for each line of a parameter text: lines end
// at CR, LF or CR LF, and a last line without an end counts too.
template <class Line>
void ForEachParamLine(QStringView text, Line &&line)
{
    // Traced on "a", CR LF, LF, "b": the CR gives line (0, 1) and swallows its LF, the second LF
    // gives the empty line (3, 0), and the rest gives (4, 1), three lines in all.
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        line(start, i - start);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A text that finishes with a line end leaves start equal to n, so no empty last line is
    // added; an empty text gives no line at all.
    if (start < n)
        line(start, n - start);
}

// The lines ParamListFromText() makes of the text, counted before they are
// made.
qsizetype ParamLineCount(QStringView text)
{
    qsizetype lines = 0;
    ForEachParamLine(text, [&lines](qsizetype, qsizetype) { ++lines; });
    return lines;
}

// What the document has made the reader hold so far, each against its bound.
class HeldCounts
{
public:
    void Node() { Count(nodes, MaxIzdDocumentNodes, MsgId::IzdDocTooManyNodes); }
    void Aks() { Count(aks, MaxIzdDocumentAks, MsgId::IzdDocTooManyAks); }
    void Params(QStringView text)
    {
        Count(paramLines, MaxIzdDocumentParamLines, MsgId::IzdDocTooManyParams, ParamLineCount(text));
    }

private:
    // Adds first and compares after, so a count equal to the bound passes: with a bound of 100 the
    // hundredth item is taken and the next one throws. The counts last as long as the HeldCounts
    // object, which is why a new one is made for each product.
    static void Count(qsizetype &count, int bound, MsgId why, qsizetype more = 1)
    {
        count += more;
        if (count > bound)
            throw IzdDocumentError(msgFormat(why, bound));
    }

    qsizetype nodes = 0;
    qsizetype aks = 0;
    qsizetype paramLines = 0;
};

// Walks the reader element by element, refusing nesting past the bound and
// turning XML errors, a truncated document among them, and the door's
// refusals (a DTD, a document past its size) into IzdDocumentError.
class XmlWalk
{
public:
    XmlWalk(xmlguard::Reader &reader, int depth, HeldCounts &held) : r(reader), depth(depth), held(held) {}

    // The next child element of the element last started; false at its end.
    bool NextChild()
    {
        for (;;) {
            switch (r.readNext()) {
            case xmlguard::Reader::StartElement:
                // The depth is the number of open elements, the root being 1. This check also
                // limits the recursion of Skip() and CountHeld(), which go one call deeper for
                // each level of nesting.
                if (++depth > MaxIzdDocumentDepth)
                    throw IzdDocumentError(msgFormat(MsgId::IzdDocTooDeep, MaxIzdDocumentDepth));
                held.Node();
                return true;
            case xmlguard::Reader::EndElement:
                --depth;
                return false;
            case xmlguard::Reader::Invalid:
            case xmlguard::Reader::EndDocument:
                Fail();
            default:
                break;
            }
        }
    }

    // Reads past the end of the element last started.
    void Skip()
    {
        // The element must still be open. For an element holding one empty child, NextChild()
        // starts the child, the inner Skip() reads the child's end, and the next NextChild() reads
        // the element's own end and stops the loop. Called after that end, it would run on to the
        // end of the parent.
        while (NextChild())
            Skip();
    }

    // The document's root element; a DTD before it is refused.
    void Root()
    {
        for (;;) {
            switch (r.readNext()) {
            case xmlguard::Reader::StartElement:
                // The root takes part in the depth but is not counted as a node.
                ++depth;
                return;
            case xmlguard::Reader::Invalid:
            case xmlguard::Reader::EndDocument:
                Fail();
            default:
                break;
            }
        }
    }

    // Reads to the end of the document so that a broken tail is noticed.
    void Finish()
    {
        for (;;) {
            switch (r.readNext()) {
            case xmlguard::Reader::EndDocument:
                return;
            case xmlguard::Reader::StartElement:
                ++depth;
                held.Node();
                Skip();
                break;
            case xmlguard::Reader::Invalid:
                Fail();
            default:
                break;
            }
        }
    }

    // The view is good only until the reader moves, so a name needed after the next step has to be
    // copied, as CountHeld() does.
    QStringView Name() const { return r.name(); }
    // The element last started was read to its end by another walk.
    void Left() { --depth; }

private:
    // Does not return, so the switch cases that call it cannot run on into their default branch.
    // The reader's own refusals are asked for first, because they have messages of their own and
    // would otherwise be reported as plain XML errors.
    [[noreturn]] void Fail()
    {
        if (r.refusal() == xmlguard::Refusal::Dtd)
            throw IzdDocumentError(msg(MsgId::IzdDocDtd));
        if (r.refusal() == xmlguard::Refusal::TooLarge)
            throw IzdDocumentError(msgFormat(MsgId::IzdDocTooLarge, MaxIzdDocumentSize));
        // A document that ends where an element was still expected may carry no error yet; one is
        // raised so that the message below has an error to describe.
        if (!r.hasError())
            r.raiseError();
        throw IzdDocumentError(msgFormat(MsgId::IzdDocXmlError, r.lineNumber(), r.columnNumber(),
                                         r.errorString()));
    }

    xmlguard::Reader &r;
    // Kept by each walk for itself while the reader is shared, so a walk that lets another one
    // finish an element must be told through Left().
    int depth;
    HeldCounts &held;
};

// Attribute access with the document's value forms.
class Attrs
{
public:
    // The reader offers the attributes of the element it stands on, so an Attrs is built before
    // the walk takes its next step.
    explicit Attrs(QXmlStreamAttributes a) : a(std::move(a)) {}

    bool Has(const char *name) const { return a.hasAttribute(QLatin1String(name)); }
    QString Text(const char *name) const { return a.value(QLatin1String(name)).toString(); }
    // Missing, empty or not a number: 0.
    int Int(const char *name) const { return VarToIntDef(Text(name)); }
    // "." or "," before the decimals; missing: 0. Points are single
    // precision: a number past their range, or none that is finite, would
    // be written back in a form no reader takes.
    double Real(const char *name) const
    {
        const QString text = Text(name);
        const double v = TextToFloatAnySep(text);
        // The first test catches infinity and NaN, the second finite doubles that a float cannot
        // hold: 1e38 passes, 1e39 is refused.
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
            throw IzdDocumentError(msgFormat(MsgId::IzdDocBadNumber, QString::fromLatin1(name), text));
        return v;
    }
    // For the nodes whose own readers take the reals.
    void CheckReals(std::initializer_list<const char *> names) const
    {
        // The values are dropped; the call is made for its throw, which comes before the node's
        // own loader sees the text.
        for (const char *name : names)
            Real(name);
    }
    // Exactly "T" is true; "t", "1" and a missing attribute are all false.
    bool Flag(const char *name) const { return Text(name) == u"T"; }
    // An integer that must be one: the kind codes, the document kind.
    bool StrictInt(const char *name, int &value) const
    {
        // Blanks around the number are allowed, so " 12 " gives 12. A missing or empty attribute,
        // "1.5" and "0x1" all fail, whereas Int() would quietly put a number in place of a missing
        // one.
        bool ok = false;
        value = Text(name).trimmed().toInt(&ok, 10);
        return ok;
    }

    const QXmlStreamAttributes a;
};

// The reference records named by an "izd" element of either kind, except
// the insert and mounting, which need the system.
void ReadReferences(const Attrs &at, TQXIzd &izd)
{
    static const char *const rama[4] = {"id_mat_rama1", "id_mat_rama2", "id_mat_rama3", "id_mat_rama4"};
    static const char *const stv[4] = {"id_mat_stv1", "id_mat_stv2", "id_mat_stv3", "id_mat_stv4"};
    for (int i = 0; i < 4; ++i)
        izd.mat_rama[i] = GetSprMatById(at.Int(rama[i]));
    for (int i = 0; i < 4; ++i)
        izd.mat_stv[i] = GetSprMatById(at.Int(stv[i]));
    izd.mat_imp = GetSprMatById(at.Int("id_mat_imp"));
    izd.color = GetSprColorById(at.Int("id_color"));
    izd.zapoln = GetSprZapolnZagById(at.Int("id_zapoln"));
    izd.sys = GetSprSysById(at.Int("id_sys"));
}

void ReadVstMont(const Attrs &at, TQXIzd &izd)
{
    // Both lookups search izd.sys, so ReadReferences() has to run first.
    izd.vst = GetSysVstZag(izd.sys, at.Int("id_vst"));
    izd.mont = GetSysMontZag(izd.sys, at.Int("id_mont"));
}

// Reads one kind-1 "izd" element into a fresh product. Every object is
// remembered by id so that links, made once everything is read, may cross
// contours; a link that names nothing of the right kind refuses the document.
class IzdReader
{
public:
    // The "izd" element is the document's second level.
    IzdReader(xmlguard::Reader &reader, TQXIzd &izd, HeldCounts &held)
        : r(reader), walk(reader, 2, held), izd(izd), held(held)
    {
    }

    void Read()
    {
        const Attrs at(r.attributes());
        ReadReferences(at, izd);
        ReadVstMont(at, izd);
        if (at.Has("params")) {
            const QString text = QString::fromUtf8(Base64ToStr(at.Text("params")));
            held.Params(text);
            izd.params.clear();
            // Blank lines are counted against the bound but not kept: "a", a blank line and "b"
            // count as three and leave two.
            for (const QString &line : ParamListFromText(text))
                if (!TrimBlanks(line).isEmpty())
                    izd.params.append(line);
        }
        // An unknown element is skipped with everything inside it, though its nodes still count
        // against the bound.
        while (walk.NextChild()) {
            if (walk.Name() == u"cons")
                ReadKontur();
            else if (walk.Name() == u"soed")
                ReadSoed(nullptr);
            else if (walk.Name() == u"aks")
                ReadAks();
            else
                walk.Skip();
        }
        Link();
    }

private:
    // A joint with the ids its ends named, 0 for none. The pointer does not own the joint; it
    // serves until Link() has run.
    struct SoedLink
    {
        TQXSoed *soed;
        int elem1;
        int elem2;
    };
    struct RsklLink
    {
        TQXRsklSoed *soed;
        int elem1;
        int elem2;
    };
    struct ElemLink
    {
        TQXElem *elem;
        int soed1;
        int soed2;
    };
    struct AksLink
    {
        TQXAks *aks;
        int soed1;
        int soed2;
    };

    // Ids share one space across all kinds of object, so a contour 5 and a joint 5 cannot stand in
    // the same product. The id is only checked here: the caller has to put its object into the map
    // before reading anything else that could carry the same id.
    int TakeId(const char *node, const Attrs &at)
    {
        int id = 0;
        if (!at.StrictInt("id", id) || !TQXIzd::IsIdAcceptable(id))
            throw IzdDocumentError(msgFormat(MsgId::IzdDocBadId, QString::fromLatin1(node), at.Text("id")));
        if (objects.contains(id))
            throw IzdDocumentError(msgFormat(MsgId::IzdDocDuplicateId, id));
        return id;
    }

    // The kind code must be the object's own: other code picks the class
    // of an object by it.
    static void CheckVid(const char *node, int id, const Attrs &at, int vid)
    {
        int read = 0;
        if (!at.StrictInt("vid", read) || read != vid)
            throw IzdDocumentError(
                msgFormat(MsgId::IzdDocBadKind, QString::fromLatin1(node), id, at.Text("vid")));
    }

    [[noreturn]] static void Unknown(const char *node, int id, int ref)
    {
        throw IzdDocumentError(msgFormat(MsgId::IzdDocUnknownRef, QString::fromLatin1(node), id, ref));
    }

    void ReadKontur()
    {
        const Attrs at(r.attributes());
        const int id = TakeId("cons", at);
        CheckVid("cons", id, at, TCadObject::VidKontur);
        TQXKontur *parent = nullptr;
        const int parent_id = at.Int("parent_kontur");
        // A missing, zero or negative id means no parent. The parent must stand earlier in the
        // document, because the map holds just the contours read so far.
        if (parent_id > 0) {
            parent = konturs.value(parent_id);
            if (!parent)
                throw IzdDocumentError(msgFormat(MsgId::IzdDocParentLater, id, parent_id));
        }
        auto made = std::make_unique<TQXKontur>(parent, &izd, id, at.Real("a"), at.Real("b"),
                                                at.Real("c"), at.Real("d"));
        made->is_stv = at.Flag("is_stv");
        made->stv_tip = at.Int("stv_tip");
        made->stv_id_furn = at.Int("stv_id_furn");
        made->stv_id_furn_var = at.Int("stv_id_furn_var");
        made->stv_id_furn_name = at.Text("stv_id_furn_name");
        made->stv_id_furn_var_name = at.Text("stv_id_furn_var_name");
        // These two texts are stored plain, not in base64 like the product's own parameters. Both
        // are counted before either list is made, against the same running total as the product's
        // lines.
        held.Params(at.Text("stv_params"));
        held.Params(at.Text("mosk_params"));
        made->stv_params = ParamListFromText(at.Text("stv_params"));
        made->mosk_params = ParamListFromText(at.Text("mosk_params"));
        made->id_mosk = at.Int("id_mosk");
        made->n_pl = at.Int("n_pl");
        TQXKontur *k = izd.AddKontur(std::move(made));
        // Registered before its children are read, so that a child repeating the contour's id is
        // refused.
        objects.insert(id, k);
        konturs.insert(id, k);
        // The loop itself reads the contour's end, so no Skip() follows it; one more would swallow
        // the rest of the product.
        while (walk.NextChild()) {
            if (walk.Name() == u"soed")
                ReadSoed(k);
            else if (walk.Name() == u"elem")
                ReadElem(k);
            else if (walk.Name() == u"zapoln")
                ReadZapoln(k);
            else if (walk.Name() == u"aks")
                ReadAks();
            else
                walk.Skip();
        }
    }

    // k is null for a joint standing directly under the product, which then owns it and whose
    // second set of coordinates is checked as well. The ends may name bars that come later in the
    // document, so their ids wait in soed_links.
    void ReadSoed(TQXKontur *k)
    {
        const Attrs at(r.attributes());
        const int id = TakeId("soed", at);
        CheckVid("soed", id, at, TCadObject::VidSoed);
        const int tip = at.Int("tip_soed");
        if (tip < TQXSoed::TipFree || tip > TQXSoed::TipPoint)
            throw IzdDocumentError(msgFormat(MsgId::IzdDocBadTip, id, tip));
        at.CheckReals({"x", "y", "z"});
        if (!k)
            at.CheckReals({"x2", "y2", "z2"});
        SoedLink link{nullptr, 0, 0};
        std::unique_ptr<TQXSoed> made = TQXSoed::LoadFromXml(r.attributes(), &izd, k, link.elem1, link.elem2);
        if (k) {
            // The address is taken before ownership passes to the contour; moving the unique_ptr
            // leaves the joint itself where it is.
            link.soed = made.get();
            k->AddSoed(std::move(made));
        } else {
            link.soed = izd.AddSoed(std::move(made));
        }
        objects.insert(id, link.soed);
        soed_links.push_back(link);
        walk.Skip();
    }

    void ReadElem(TQXKontur *k)
    {
        const Attrs at(r.attributes());
        const int id = TakeId("elem", at);
        CheckVid("elem", id, at, TCadObject::VidElem);
        at.CheckReals({"w1", "w2", "w_mat", "h1", "h2", "h_mat", "l1", "l2", "alp1", "alp2", "h"});
        ElemLink link{nullptr, 0, 0};
        // The loader hands back the ids of the two joints through link; they become pointers in
        // Link().
        link.elem = k->AddElem(TQXElem::LoadFromXml(r.attributes(), &izd, k, link.soed1, link.soed2, records));
        objects.insert(id, link.elem);
        elem_links.push_back(link);
        walk.Skip();
    }

    // An accessory belongs to the product wherever its node lies. One marked
    // deleted is not read back.
    void ReadAks()
    {
        const Attrs at(r.attributes());
        // Tested before the count and before TakeId(), so a deleted piece neither uses up the
        // accessory bound nor claims its id.
        if (at.Flag("is_del")) {
            walk.Skip();
            return;
        }
        held.Aks();
        const int id = TakeId("aks", at);
        at.CheckReals({"w1", "w2", "w_mat", "h1", "h2", "h_mat", "l1", "l2", "r", "w_mat_x"});
        QStringList params;
        if (at.Has("params")) {
            const QString text = QString::fromUtf8(Base64ToStr(at.Text("params")));
            held.Params(text);
            params = ParamListFromText(text);
        }
        // Created with both anchors null; Link() sets them once every joint is known.
        auto made = std::make_unique<TQXAks>(at.Int("id_aksnabor"), nullptr, nullptr, &izd, id,
                                             at.Real("l1"), at.Real("l2"), at.Real("r"),
                                             GetSprColorById(at.Int("id_color")));
        made->params = params;
        made->w1 = at.Real("w1");
        made->w2 = at.Real("w2");
        made->w_mat = at.Real("w_mat");
        made->h1 = at.Real("h1");
        made->h2 = at.Real("h2");
        made->h_mat = at.Real("h_mat");
        made->w_mat_x = at.Real("w_mat_x");
        made->is_front = at.Flag("is_front");
        made->is_del = false;
        TQXAks *aks = izd.AddAks(std::move(made));
        objects.insert(id, aks);
        aks_links.push_back({aks, at.Int("soed1"), at.Int("soed2")});
        walk.Skip();
    }

    // Order inside the document matters here. An outline joint must have been read before the
    // filling names it, and a glazing-bar joint before the bar that ends on it. The bars that a
    // joint lies on may come after it, so those references wait in bar_joints until the filling's
    // end.
    void ReadZapoln(TQXKontur *k)
    {
        const Attrs at(r.attributes());
        const int id = TakeId("zapoln", at);
        CheckVid("zapoln", id, at, TCadObject::VidZapoln);
        TQXZapoln *z = k->AddZapoln(
            std::make_unique<TQXZapoln>(GetSprZapolnZagById(at.Int("id_zapoln")), &izd, k, id));
        objects.insert(id, z);
        z->raskl_color = GetSprColorById(at.Int("raskl_color"));
        // The layers are to come from the document alone; any that the new filling already had
        // would otherwise stay in front of them.
        z->layers.clear();
        std::vector<RsklLink> bar_joints; // bars ending on bars, linked once all are read
        while (walk.NextChild()) {
            const Attrs child(r.attributes());
            if (walk.Name() == u"soed") {
                const int soed_id = child.Int("id");
                if (soed_id != 0) {
                    // An id not read yet gives null. The kind is tested before the cast because
                    // the map holds objects of every kind.
                    TCadObject *found = objects.value(soed_id);
                    if (!found || found->vid != TCadObject::VidSoed)
                        Unknown("zapoln", id, soed_id);
                    z->AddSoed(static_cast<TQXSoed *>(found));
                }
            } else if (walk.Name() == u"elem") {
                TQXSpr_Zapoln_Cnt layer;
                layer.id_str = child.Int("id_str");
                layer.vid = child.Int("vid");
                layer.mat = GetSprMatById(child.Int("id_mat"));
                layer.color = GetSprColorById(child.Int("id_color"));
                z->layers.append(layer);
            } else if (walk.Name() == u"raskl_soed") {
                const int soed_id = TakeId("raskl_soed", child);
                const int tip = child.Int("tip_soed");
                TQXRsklSoed *s = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(
                    tip, child.Real("x"), child.Real("y"), &izd, soed_id, z));
                objects.insert(soed_id, s);
                const int e1 = child.Int("elem1");
                const int e2 = child.Int("elem2");
                // A joint with either id 0 is not queued, so its ends stay as they were built.
                if (tip == 2 && e1 != 0 && e2 != 0)
                    bar_joints.push_back({s, e1, e2});
            } else if (walk.Name() == u"raskl_elem") {
                const int elem_id = TakeId("raskl_elem", child);
                auto bar = std::make_unique<TQXRsklElem>(&izd, z, elem_id);
                for (const char *end : {"s1", "s2"}) {
                    const int soed_id = child.Int(end);
                    TQXRsklSoed *s = soed_id != 0 ? z->FindRsklSoedById(soed_id) : nullptr;
                    if (soed_id != 0 && !s)
                        Unknown("raskl_elem", elem_id, soed_id);
                    (end[1] == '1' ? bar->s1 : bar->s2) = s;
                }
                bar->mat = GetSprMatById(child.Int("id_mat"));
                bar->color = GetSprColorById(child.Int("id_color"));
                bar->Rskl_h = child.Real("Rskl_h");
                objects.insert(elem_id, z->AddRsklElem(std::move(bar)));
            } else if (walk.Name() == u"rskl") {
                z->has_rskl = true;
                z->x_min = child.Real("x_min");
                z->y_min = child.Real("y_min");
                z->x_max = child.Real("x_max");
                z->y_max = child.Real("y_max");
                z->w = child.Real("w");
                z->h = child.Real("h");
                z->rskl_sys = GetSprSysById(child.Int("id_rskl_sys"));
            }
            // The branches above read attributes only, so the child is still open. Without this
            // step its end would be taken for the filling's end and the loop would stop early.
            walk.Skip();
        }
        for (const RsklLink &link : bar_joints) {
            link.soed->elem1 = FindBar(*z, link.elem1);
            link.soed->elem2 = FindBar(*z, link.elem2);
            // The message names the id that was not found, the first one when both are missing.
            if (!link.soed->elem1 || !link.soed->elem2)
                Unknown("raskl_soed", link.soed->id, link.soed->elem1 ? link.elem2 : link.elem1);
        }
    }

    // Searches this filling alone, so a joint cannot be tied to a glazing bar of another filling,
    // which the common map would also find.
    static TQXRsklElem *FindBar(const TQXZapoln &z, int id)
    {
        for (const auto &bar : z.rskl_elems)
            if (bar->id == id)
                return bar.get();
        return nullptr;
    }

    void Link()
    {
        for (const SoedLink &link : soed_links) {
            // The first end may be a bar or a filling, the second must be a bar. An id of 0 leaves
            // that end untouched.
            if (link.elem1 != 0) {
                TCadObject *o = objects.value(link.elem1);
                if (!o || (o->vid != TCadObject::VidElem && o->vid != TCadObject::VidZapoln))
                    Unknown("soed", link.soed->id, link.elem1);
                link.soed->elem1 = o;
            }
            if (link.elem2 != 0) {
                TCadObject *o = objects.value(link.elem2);
                if (!o || o->vid != TCadObject::VidElem)
                    Unknown("soed", link.soed->id, link.elem2);
                link.soed->elem2 = static_cast<TQXElem *>(o);
            }
        }
        for (const ElemLink &link : elem_links) {
            // A bar always runs between two joints: one without them could
            // neither be recalculated nor written back.
            for (const int soed_id : {link.soed1, link.soed2}) {
                // Unlike the ends of a joint, an id of 0 gets no exemption here: it has to pass
                // the same lookup as any other.
                TCadObject *o = objects.value(soed_id);
                if (!o || o->vid != TCadObject::VidSoed)
                    Unknown("elem", link.elem->id, soed_id);
            }
            link.elem->soed1 = static_cast<TQXSoed *>(objects.value(link.soed1));
            link.elem->soed2 = static_cast<TQXSoed *>(objects.value(link.soed2));
        }
        for (const AksLink &link : aks_links) {
            // Anchors come in pairs: a piece with one end has no line to
            // lie along, and the writer names both or none.
            if ((link.soed1 == 0) != (link.soed2 == 0))
                Unknown("aks", link.aks->id, 0);
            // Both ids are 0 here, since the mixed case was refused just above: 0 with 7 throws, 0
            // with 0 is a piece without anchors.
            if (link.soed1 == 0)
                continue;
            for (const int soed_id : {link.soed1, link.soed2}) {
                TCadObject *o = objects.value(soed_id);
                if (!o || o->vid != TCadObject::VidSoed)
                    Unknown("aks", link.aks->id, soed_id);
            }
            link.aks->soed1 = static_cast<TQXSoed *>(objects.value(link.soed1));
            link.aks->soed2 = static_cast<TQXSoed *>(objects.value(link.soed2));
        }
    }

    xmlguard::Reader &r;
    XmlWalk walk;
    TQXIzd &izd;
    HeldCounts &held;
    // The objects created so far, by id and without ownership. TakeId() uses it to find repeats,
    // and the linking code to turn ids into pointers after testing vid.
    QHash<int, TCadObject *> objects;
    // Contours alone, so that finding a parent needs neither a kind test nor a cast.
    QHash<int, TQXKontur *> konturs;
    std::vector<SoedLink> soed_links;
    std::vector<ElemLink> elem_links;
    TQXElem::Records records;
    std::vector<AksLink> aks_links;
};

// Makes a kind-0 product from attributes alone: the reference records and a rectangle of
// whole-number width and height. The parameters are plain text here, not base64, and count against
// the caller's bounds.
std::unique_ptr<TQXIzd> BuildRequested(const Attrs &at, TSpecEngine *engine, HeldCounts &held)
{
    auto izd = std::make_unique<TQXIzd>(engine);
    ReadReferences(at, *izd);
    izd->params.clear();
    held.Params(at.Text("params"));
    izd->params = SplitParamLines(at.Text("params"));
    izd->MakeRectangle(at.Int("w"), at.Int("h"));
    ReadVstMont(at, *izd);
    return izd;
}

// Counts what the reader of a kind-1 "izd" element would hold, by the
// reader's own rules, without building the product.
void CountHeld(XmlWalk &walk, xmlguard::Reader &r, HeldCounts &held, const QString &parent)
{
    // The parent's name decides what a node costs: an accessory counts as one directly under the
    // product or a contour, while under a filling it adds just a node. Contour parameters count
    // only for contours directly under the product.
    while (walk.NextChild()) {
        // Copied, because the name is still needed as the parent after the walk has moved on.
        const QString name = walk.Name().toString();
        const Attrs at(r.attributes());
        if (name == u"aks" && (parent == u"izd" || parent == u"cons")) {
            if (at.Flag("is_del")) {
                walk.Skip();
                continue;
            }
            held.Aks();
            // The decoded text is a temporary; it lives until the call ends, and the call only
            // counts its lines.
            if (at.Has("params"))
                held.Params(QString::fromUtf8(Base64ToStr(at.Text("params"))));
        } else if (name == u"cons" && parent == u"izd") {
            held.Params(at.Text("stv_params"));
            held.Params(at.Text("mosk_params"));
        }
        // Reads to the end of the child, which also leaves the walk ready for the next sibling.
        CountHeld(walk, r, held, name);
    }
}

} // namespace

QString ParamListText(const QStringList &lines)
{
    QString text;
    // The last line gets its line end too, so a list closing with an empty line survives
    // ParamListFromText(): "a" and "" become "a", CR LF, CR LF, which splits back into the same
    // two lines. A line that itself contains a line break would come back as several.
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QStringList ParamListFromText(const QString &text)
{
    QStringList lines;
    ForEachParamLine(text, [&](qsizetype start, qsizetype length) { lines.append(text.mid(start, length)); });
    return lines;
}

// The caller must have just started the product element, as the attributes go into it. They all
// have to be written before the first child, after which the writer can add none to this element.
void TQXIzd::SaveToXml(QXmlStreamWriter &w) const
{
    const auto integer = [&](const QString &name, int v) { w.writeAttribute(name, QString::number(v)); };
    w.writeAttribute(QStringLiteral("ver"), QString::fromLatin1(zb::kProgramVersion));
    integer(QStringLiteral("vid"), 1);
    for (int i = 0; i < 4; ++i)
        integer(QStringLiteral("id_mat_rama%1").arg(i + 1), mat_rama[i].id_mat);
    for (int i = 0; i < 4; ++i)
        integer(QStringLiteral("id_mat_stv%1").arg(i + 1), mat_stv[i].id_mat);
    integer(QStringLiteral("id_mat_imp"), mat_imp.id_mat);
    integer(QStringLiteral("id_sys"), sys.id_sys);
    integer(QStringLiteral("id_color"), color.id_color);
    integer(QStringLiteral("id_zapoln"), zapoln.id_zapoln);
    integer(QStringLiteral("id_vst"), vst.id_vst);
    integer(QStringLiteral("id_mont"), mont.id_mont);
    w.writeAttribute(QStringLiteral("params"), StrToBase64(ParamListText(params).toUtf8()));
    // Written in list order. Loading refuses a contour that stands before its parent, so the list
    // has to keep parents ahead of their children.
    for (const auto &k : konturs)
        k->SaveToXml(w);
    for (const auto &s : soeds)
        s->SaveToXml(w);
    for (const auto &a : akss)
        a->SaveToXml(w);
}

// The reader must stand on the start of the product element and is left at its end. The counts
// start from zero for this product. A throw can leave the product partly filled, so it is to be
// discarded then, as LoadIzdDocument() does.
void TQXIzd::LoadFromXml(xmlguard::Reader &reader)
{
    HeldCounts held;
    IzdReader(reader, *this, held).Read();
}

// An empty result means nothing here speaks against saving. The check covers size, sound XML,
// nesting and counts; ids, kind codes and links are judged on loading.
QString IzdDocumentSaveRefusal(const QByteArray &document)
{
    if (document.size() > MaxIzdDocumentSize)
        return msgFormat(MsgId::IzdDocSaveTooLarge, document.size(), MaxIzdDocumentSize);
    // What the document holds is weighed as LoadIzdDocument() will weigh it.
    try {
        xmlguard::Reader r(document, MaxIzdDocumentSize);
        HeldCounts held;
        XmlWalk walk(r, 0, held);
        walk.Root();
        while (walk.NextChild()) {
            if (walk.Name() != kIzd) {
                walk.Skip();
                continue;
            }
            const Attrs at(r.attributes());
            // Loading counts a kind-1 product from zero in TQXIzd::LoadFromXml(), so it gets
            // counts of its own here too; nodes outside it go against held.
            HeldCounts product;
            if (at.Has("params"))
                product.Params(QString::fromUtf8(Base64ToStr(at.Text("params"))));
            XmlWalk inner(r, 2, product);
            CountHeld(inner, r, product, kIzd);
            // The inner walk has read the product's end, so the depth returns to 1 and the Skip()
            // after it runs to the end of the root.
            walk.Left();
            walk.Skip();
            walk.Finish();
            break;
        }
    } catch (const IzdDocumentError &e) {
        return msgFormat(MsgId::IzdDocNotSaved, e.text);
    } catch (const ConvertError &e) {
        return msgFormat(MsgId::IzdDocNotSaved, QString::fromUtf8(e.what()));
    }
    return {};
}

QByteArray SaveIzdDocument(const TQXIzd &izd)
{
    // Written to text: a writer on bytes would add an encoding to the
    // declaration, which the document has none of.
    QString text;
    QXmlStreamWriter w(&text);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(kRoot);
    w.writeStartElement(kIzd);
    izd.SaveToXml(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    // XML takes a document that names no encoding as UTF-8, so the bytes have to be in that form.
    return text.toUtf8();
}

// On success the message is empty; on failure the result is null and the message says why. The
// caller owns the product.
std::unique_ptr<TQXIzd> LoadIzdDocument(const QByteArray &document, TSpecEngine *engine, QString &message)
{
    message.clear();
    try {
        // A document past the bound is refused at the first step. One within
        // it is handed to the parser a slice at a time, so that the parser
        // never holds the whole document decoded beside the product.
        QBuffer slices;
        slices.setData(document);
        slices.open(QIODevice::ReadOnly);
        // The buffer is declared before the reader that draws on it, so it is destroyed after it.
        const auto reader = document.size() > MaxIzdDocumentSize
                                ? std::make_unique<xmlguard::Reader>(document, MaxIzdDocumentSize)
                                : std::make_unique<xmlguard::Reader>(&slices, MaxIzdDocumentSize);
        xmlguard::Reader &r = *reader;
        HeldCounts held;
        XmlWalk walk(r, 0, held);
        walk.Root();
        // A foreign root gets the same message as a document without a product.
        if (walk.Name() != kRoot)
            throw IzdDocumentError(msg(MsgId::IzdDocNoIzd));
        while (walk.NextChild()) {
            if (walk.Name() != kIzd) {
                walk.Skip();
                continue;
            }
            const Attrs at(r.attributes());
            int kind = 0;
            // The kind has to be written out: a missing or unreadable code is refused, not taken
            // for kind 0.
            if (!at.StrictInt("vid", kind) || (kind != 0 && kind != 1))
                throw IzdDocumentError(msgFormat(MsgId::IzdDocUnknownKind, at.Text("vid")));
            std::unique_ptr<TQXIzd> izd;
            if (kind == 0) {
                izd = BuildRequested(at, engine, held);
                // Only attributes were used, so the element is still open and is read to its end
                // here.
                walk.Skip();
            } else {
                izd = std::make_unique<TQXIzd>(engine);
                izd->LoadFromXml(r);
                // Both branches thus end with the product closed and the depth at 1, and the
                // Skip() below finishes the root. Without this call the depth would stay at 2 and
                // elements after the product would meet the nesting bound one level early.
                walk.Left();
            }
            // The rest of the document must be sound too.
            walk.Skip();
            walk.Finish();
            // The first product is the one returned; any further ones were merely skipped and
            // checked as XML.
            return izd;
        }
        // Reached when the root ends without a product element among its direct children.
        throw IzdDocumentError(msg(MsgId::IzdDocNoIzd));
    } catch (const IzdDocumentError &e) {
        message = msgFormat(MsgId::IzdDocNotRead, e.text);
    } catch (const ConvertError &e) {
        message = msgFormat(MsgId::IzdDocNotRead, QString::fromUtf8(e.what()));
    }
    return nullptr;
}
