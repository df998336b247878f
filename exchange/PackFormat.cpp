/*
 * Describes how each element of an order package maps to a database table and converts single
 * values both ways. The field tables pair an attribute with a column and a kind; PackValueText
 * turns a column's value into text by that kind, and PackReadValue turns the text back. Reading
 * tries a quick path over plain ASCII bytes first and falls back to Qt's conversions for the rest,
 * so both paths have to accept the same values. Nothing here keeps state, and a value that a kind
 * refuses ends in a PackError naming attribute and element.
 */
#include "exchange/PackFormat.h"

#include "core/Messages.h"
#include "core/ValueConv.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace exchange {

namespace {

using K = PackKind;

// The attribute names are case-sensitive, so the mixed spelling (USERDATA1 and S_NOT_MONT beside
// docnum) is part of the format. The import sets IS_PACK and IS_FACT itself, which is why they are
// written but not read.
constexpr PackField Zakaz[] = {
    {"docnum", "DOCNUM", K::Int},        {"depno", "DEPNO", K::Int},
    {"docdate", "DOCDATE", K::Date},     {"dog_no", "DOG_NO", K::Text},
    {"fin_vid", "FIN_VID", K::Int},      {"findate", "FINDATE", K::OptDate},
    {"seb_syma", "SEB_SYMA", K::Float},  {"syma", "SYMA", K::Float},
    {"syma_dolg", "SYMA_DOLG", K::Float}, {"komment", "KOMMENT", K::Text},
    {"id_blank", "ID_BLANK", K::Int},    {"typ_doma", "TYP_DOMA", K::Int},
    {"sotr_name", "SOTR_NAME", K::Text}, {"prim", "PRIM", K::Text},
    {"img_map", "IMG_MAP", K::OptBlob},  {"prc_mont", "PRC_MONT", K::Float},
    {"syma_mont", "SYMA_MONT", K::Float}, {"s_only_bauart", "S_ONLY_BAUART", K::Flag},
    {"s_acc_prc", "S_ACC_PRC", K::Float}, {"s_acc_syma", "S_ACC_SYMA", K::Float},
    {"s_izd_prc", "S_IZD_PRC", K::Float}, {"s_izd_syma", "S_IZD_SYMA", K::Float},
    {"s_aks_prc", "S_AKS_PRC", K::Float}, {"s_aks_syma", "S_AKS_SYMA", K::Float},
    {"s_job_prc", "S_JOB_PRC", K::Float}, {"s_job_syma", "S_JOB_SYMA", K::Float},
    {"id_val", "ID_VAL", K::Int},        {"kurs", "KURS", K::Float},
    {"is_pack", "IS_PACK", K::SkipInt},  {"is_fact", "IS_FACT", K::SkipInt},
    {"adres_dest", "ADRES_DEST", K::Text}, {"USERDATA1", "USERDATA1", K::OptDate},
    {"USERDATA2", "USERDATA2", K::OptDate}, {"USERDATA3", "USERDATA3", K::OptDate},
    {"USERSTR1", "USERSTR1", K::TextOrEmpty}, {"S_NOT_MONT", "S_NOT_MONT", K::IntText},
    {"status", "STATUS", K::IntText},    {"massa", "MASSA", K::Float},
};

// Every attribute of a customer is left out while its column is NULL.
constexpr PackField Pred[] = {
    {"id_pred", "ID_PRED", K::SkipInt}, {"id_group", "ID_GROUP", K::SkipInt}, {"name", "NAME", K::Text},
    {"adres", "ADRES", K::Text},        {"phone", "PHONE", K::Text},          {"cod_pred", "COD_PRED", K::IntText},
    {"depno", "DEPNO", K::IntText},     {"inn", "INN", K::Text},              {"ogrn", "OGRN", K::Text},
    {"rs", "RS", K::Text},              {"ks", "KS", K::Text},                {"bik", "BIK", K::Text},
    {"bank", "BANK", K::Text},          {"INN", "INN", K::SkipText},          {"passport", "PASSPORT", K::Text},
};

// The two entries with a null column carry looked-up names for the receiver to see. They need a
// Skip kind, because there is no column to bind them to.
constexpr PackField Izd[] = {
    {"ordno", "ORDNO", K::Int},        {"typ_izd", "TYP_IZD", K::Int},
    {"kol", "KOL", K::Int},            {"scheme", "SCHEME", K::Blob},
    {"scheme2", "SCHEME2", K::Blob},   {"id_color", "ID_COLOR", K::Int},
    {"f_sqrt", "F_SQRT", K::Float},    {"komment", "KOMMENT", K::Text},
    {"spec_is_manual", "SPEC_IS_MANUAL", K::Text}, {"perimetr", "PERIMETR", K::Float},
    {"params", "PARAMS", K::Text},     {"zena_seb", "ZENA_SEB", K::Float},
    {"zena_exp", "ZENA_EXP", K::Float}, {"id_diff", "ID_DIFF", K::Int},
    {"w", "W", K::Float},              {"h", "H", K::Float},
    {"id_mont", "ID_MONT", K::Int},    {"zena_mont", "ZENA_MONT", K::Float},
    {"name", "NAME", K::TextOrEmpty},  {"massa", "MASSA", K::Float},
    {"diff_name", nullptr, K::SkipText}, {"id_sys", "ID_SYS", K::Int},
    {"sys_name", nullptr, K::SkipText},
};

// "W" and "H" are upper case here and lower case in the tables of lines, elements and details; a
// lookup by "w" would find nothing in a cons record.
constexpr PackField Cons[] = {
    {"id_cons", "ID_CONS", K::Int},       {"id_parent_kontur", "ID_PARENT_KONTUR", K::Int},
    {"stv_params", "STV_PARAMS", K::Text}, {"f_sqrt", "F_SQRT", K::Float},
    {"perimetr", "PERIMETR", K::Float},   {"id_furn", "ID_FURN", K::Int},
    {"id_furn_var", "ID_FURN_VAR", K::Int}, {"id_furn_tip", "ID_FURN_TIP", K::Int},
    {"W", "W", K::Int},                   {"H", "H", K::Int},
    {"n_pl", "N_PL", K::Int},             {"name_furn", nullptr, K::SkipText},
    {"komp_furn", nullptr, K::SkipText},  {"tip_otkr_furn", nullptr, K::SkipText},
};

// The GeomInt fields refuse a text such as "12a", where an Int field would quietly read it as 0.
constexpr PackField Elem[] = {
    {"id_elem", "ID_ELEM", K::Int},   {"spr_vid", "SPR_VID", K::Int},     {"spr_id", "SPR_ID", K::Int},
    {"w", "W", K::Float},             {"h", "H", K::Float},               {"perimetr", "PERIMETR", K::Float},
    {"f_sqrt", "F_SQRT", K::Float},   {"scheme", "SCHEME", K::OptBlob},   {"id_cons", "ID_CONS", K::Int},
    {"name", "NAME", K::Text},        {"alp_gor", "ALP_GOR", K::Int},     {"n_stor", "N_STOR", K::GeomInt},
    {"alp1", "ALP1", K::GeomInt},     {"alp2", "ALP2", K::GeomInt},       {"r", "R", K::GeomInt},
    {"x1", "X1", K::GeomInt},         {"x2", "X2", K::GeomInt},           {"y1", "Y1", K::GeomInt},
    {"y2", "Y2", K::GeomInt},         {"corn1", "CORN1", K::GeomInt},     {"corn2", "CORN2", K::GeomInt},
    {"is_quad", "IS_QUAD", K::GeomInt},
};

// The element's "more180" attribute is not in this table: the import adds that column to its
// statement and binds it by hand.
constexpr PackField Detal[] = {
    {"id_cons", "ID_CONS", K::Int},   {"id_elem", "ID_ELEM", K::Int},     {"spr_vid", "SPR_VID", K::Int},
    {"id_detal", "ID_DETAL", K::Int}, {"id_mat", "ID_MAT", K::Int},       {"id_color", "ID_COLOR", K::Int},
    {"kol", "KOL", K::Float},         {"koeff", "KOEFF", K::Float},       {"zena_seb", "ZENA_SEB", K::Float},
    {"zena_exp", "ZENA_EXP", K::Float}, {"w", "W", K::Float},             {"h", "H", K::Float},
    {"alp1", "ALP1", K::Int},         {"alp2", "ALP2", K::Int},           {"alp1d", "ALP1D", K::Float},
    {"alp2d", "ALP2D", K::Float},     {"r", "R", K::Int},                 {"qty", "QTY", K::Int},
    {"id_elem2", "ID_ELEM2", K::Int}, {"massa", "MASSA", K::Float},
};

// "ordno" is the number of the accessory's line (of DOC_ACC_CNT), which the
// import turns into the line's new id_str.
constexpr PackField Aks[] = {
    {"id_oper", "ID_OPER", K::Int},   {"ordno", "ORDNO", K::SkipInt},     {"id_mat", "ID_MAT", K::Int},
    {"id_color", "ID_COLOR", K::Int}, {"kol", "KOL", K::Float},           {"zena_seb", "ZENA_SEB", K::Float},
    {"zena_exp", "ZENA_EXP", K::Float}, {"w", "W", K::Float},             {"h", "H", K::Float},
    {"cnt", "CNT", K::Int},           {"is_cad", "IS_CAD", K::Flag},      {"id_nabor", "ID_NABOR", K::Int},
    {"koeff", "KOEFF", K::Float},     {"id_aks_nabor", "ID_AKS_NABOR", K::Int}, {"s_not", "S_NOT", K::Int},
    {"massa", "MASSA", K::Float},
};

// There is no line number among these fields, so an imported job record is tied to its order
// alone.
constexpr PackField Job[] = {
    {"id_oper", "ID_OPER", K::Int},   {"id_mat", "ID_MAT", K::Int},       {"id_color", "ID_COLOR", K::Int},
    {"zena_seb", "ZENA_SEB", K::Float}, {"kol", "KOL", K::Float},         {"zena_exp", "ZENA_EXP", K::Float},
    {"massa", "MASSA", K::Float},
};

// A payment may come without a date and is then stored with NULL, while the order's own docdate is
// of the strict Date kind.
constexpr PackField Plat[] = {
    {"docnum", "DOCNUM", K::Int},     {"vid", "VID", K::Int},             {"docdate", "DOCDATE", K::OptDate},
    {"komment", "KOMMENT", K::Text},  {"syma", "SYMA", K::Float},
};

// Returns the error instead of throwing it, so that the throw stands at the caller and the
// compiler sees that the path ends there.
PackError badValue(const PackNode &node, QAnyStringView attr, const QString &text)
{
    return PackError(msgFormat(MsgId::PackBadValue, attr.toString(), node.name, text));
}

// The range from tab to carriage return takes in line feed, vertical tab and form feed as well.
bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without the white space around it, when it is plain ASCII;
// false for anything else, which takes the general way.
bool asciiTrimmed(QByteArrayView text, QByteArrayView &out)
{
    // For " 12 " the loops stop at from = 1 and to = 3, leaving "12". A text of spaces alone ends
    // with from equal to to and still succeeds, with an empty view, so callers must test for that.
    qsizetype from = 0, to = text.size();
    while (from < to && isAsciiSpace(text[from]))
        ++from;
    while (to > from && isAsciiSpace(text[to - 1]))
        --to;
    // A byte from 0x80 up may belong to a Unicode space, such as the no-break space, which
    // QString::trimmed removes and the loops above do not.
    for (qsizetype i = from; i < to; ++i)
        if (uchar(text[i]) >= 0x80)
            return false;
    out = text.sliced(from, to - from);
    return true;
}

// Takes any char, negative ones too, and does not depend on the locale, unlike std::isdigit.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A whole number as QString::toInt reads it after trimming: digits with an
// optional "-"; up to nine digits are read here, the rest the general way.
bool readInt(QByteArrayView text, int &v)
{
    QByteArrayView t;
    if (asciiTrimmed(text, t)) {
        // A lone "-" leaves no digits and goes on to the general way, which refuses it.
        const bool negative = !t.isEmpty() && t[0] == '-';
        const QByteArrayView digits = negative ? t.sliced(1) : t;
        // Nine digits give at most 999999999, which fits an int with either sign, so the loop
        // below cannot overflow. Longer texts such as "2147483648" are left to toInt, which checks
        // the range.
        if (!digits.isEmpty() && digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), isDigit)) {
            int n = 0;
            for (char c : digits)
                n = n * 10 + (c - '0');
            v = negative ? -n : n;
            return true;
        }
    }
    // Also reached by a leading "+", non-ASCII spaces and plain rubbish. On failure v is 0, so a
    // caller that must tell a bad text from a real zero has to look at the result.
    bool ok = false;
    v = QString::fromUtf8(text).trimmed().toInt(&ok);
    return ok;
}

// A missing attribute is a null view, which counts as empty too. The comparison is exact: a text
// of blanks is not "no date" and will be refused as a bad one.
bool isNoDate(QByteArrayView text)
{
    return text.isEmpty() || text == "0:00:00";
}

QDate readDate(const PackNode &node, QAnyStringView attr, QByteArrayView text)
{
    QDate date;
    // "dd.mm.yyyy" read directly; anything else as the format reads it.
    if (text.size() == 10 && text[2] == '.' && text[5] == '.' && isDigit(text[0]) && isDigit(text[1]) &&
        isDigit(text[3]) && isDigit(text[4]) && isDigit(text[6]) && isDigit(text[7]) && isDigit(text[8]) &&
        isDigit(text[9])) {
        const auto at = [&text](int i) { return text[i] - '0'; };
        // "05.03.2024" gives the year 2024 from positions 6 to 9, then month 3 and day 5.
        const int year = at(6) * 1000 + at(7) * 100 + at(8) * 10 + at(9);
        // QDate has no year 0; the date then stays invalid and is refused below, just as
        // "31.02.2024" is.
        if (year > 0)
            date = QDate(year, at(3) * 10 + at(4), at(0) * 10 + at(1));
    } else if (text.size() == 10) {
        // The length is counted in bytes. A text of any other length leaves the date invalid and
        // is refused below.
        date = QDate::fromString(QString::fromUtf8(text), QStringLiteral("dd.MM.yyyy"));
    }
    if (!date.isValid())
        throw badValue(node, attr, QString::fromUtf8(text));
    return date;
}

} // namespace

// The spans look into tables that live as long as the program. The import relies on that: it uses
// the address of a field as the key of its column name cache.
std::span<const PackField> ZakazFields() { return Zakaz; }
std::span<const PackField> PredFields() { return Pred; }
std::span<const PackField> IzdFields() { return Izd; }
std::span<const PackField> ConsFields() { return Cons; }
std::span<const PackField> ElemFields() { return Elem; }
std::span<const PackField> DetalFields() { return Detal; }
std::span<const PackField> AksFields() { return Aks; }
std::span<const PackField> JobFields() { return Job; }
std::span<const PackField> PlatFields() { return Plat; }

QString PackValueText(PackKind kind, const QVariant &value)
{
    // With no default branch the compiler can warn when a new kind is added and not handled here.
    switch (kind) {
    case K::Int:
    case K::GeomInt:
    case K::SkipInt:
        // Goes through double and rounds, so a numeric column holding 2.5 is written as "3".
        return value.isNull() ? QStringLiteral("0") : QString::number(qRound64(value.toDouble()));
    // Fifteen digits drop the binary tail of a sum: 0.30000000000000004 is written as "0.3". Large
    // values may come out with an exponent, which PackVarToFloat reads by its general way.
    case K::Float:
        // Always ".": the reader takes either separator, other readers expect this one.
        return value.isNull() ? QStringLiteral("0") : QString::number(value.toDouble(), 'g', 15);
    case K::Date:
    case K::OptDate:
        // A timestamp column loses its time of day here, as the format has room for the date
        // alone.
        return value.isNull() ? QString() : DateToTextDMY(value.typeId() == QMetaType::QDateTime
                                                               ? value.toDateTime().date()
                                                               : value.toDate());
    case K::Blob:
    case K::OptBlob:
        // NULL and an empty blob both arrive as an empty array and look the same in the text. To
        // have an OptBlob read back as NULL, the attribute has to be left out.
        return StrToBase64(value.toByteArray());
    case K::Text:
    case K::TextOrEmpty:
    case K::Flag:
    case K::IntText:
    case K::SkipText:
        if (value.typeId() == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', 15);
        return value.isNull() ? QString() : value.toString();
    }
    return {};
}

int PackVarToInt(QByteArrayView text)
{
    int v = 0;
    return !text.isNull() && readInt(text, v) ? v : 0;
}

// A missing attribute gives 0, but one that is present and empty is refused, since an empty text
// is no number.
double PackVarToFloat(const PackNode &node, QAnyStringView attr)
{
    const QByteArrayView text = node.raw(attr);
    if (text.isNull())
        return 0;
    // The first "," or "." is the decimal point. Plain numbers are read
    // here, correctly rounded as QString::toDouble rounds them.
    QByteArrayView t;
    // The bound keeps the copy inside the 64-byte buffer, as each character takes one place in it.
    if (asciiTrimmed(text, t) && !t.isEmpty() && t.size() < 64) {
        char buffer[64];
        qsizetype n = 0;
        bool point = false, plain = true;
        // "-12,50" is copied as "-12.50" and read as -12.5. An exponent, a "+" or a second
        // separator makes the text not plain and ends the loop.
        for (qsizetype i = 0; i < t.size() && plain; ++i) {
            char c = t[i];
            if ((c == ',' || c == '.') && !point) {
                c = '.';
                point = true;
                // The point needs a character on either side, not counting the sign: ".5", "-.5"
                // and "5." go the general way.
                plain = i > (t[0] == '-' ? 1 : 0) && i + 1 < t.size();
            } else if (c == '-') {
                plain = i == 0 && t.size() > 1;
            } else {
                plain = isDigit(c);
            }
            buffer[n++] = c;
        }
        double v = 0;
        // At most 63 characters without an exponent stay within the range of a double, so it is
        // enough to check that the whole text was used up.
        if (plain && std::from_chars(buffer, buffer + n, v).ptr == buffer + n)
            return v;
    }
    QString s = QString::fromUtf8(text).trimmed();
    for (QChar &c : s)
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            c = QLatin1Char('.');
            break;
        }
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw badValue(node, attr, QString::fromUtf8(text));
    return v;
}

// Works by the difference between a null view (no such attribute) and an empty one (attribute
// present with empty text); several kinds give different values for the two.
QVariant PackReadValue(const PackNode &node, const PackField &field)
{
    const QLatin1String attr(field.attr);
    const QByteArrayView text = node.raw(attr);
    switch (field.kind) {
    case K::Int:
        return PackVarToInt(text);
    case K::GeomInt: {
        // Covers the missing attribute too. A text of blanks is not empty, fails in readInt and is
        // refused.
        if (text.isEmpty())
            return 0;
        int v = 0;
        if (!readInt(text, v))
            throw badValue(node, attr, QString::fromUtf8(text));
        return v;
    }
    case K::Float:
        return PackVarToFloat(node, attr);
    case K::Date:
        return readDate(node, attr, text);
    case K::OptDate:
        // The null variant still carries its type, so the parameter is a NULL date rather than an
        // invalid value.
        return isNoDate(text) ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(readDate(node, attr, text));
    case K::Text:
        return !text.isNull() ? QVariant(QString::fromUtf8(text)) : QVariant(QMetaType(QMetaType::QString));
    case K::TextOrEmpty:
        // Built from "" so that the string is empty but not null; a default QString would be null.
        return !text.isNull() ? QString::fromUtf8(text) : QString(QLatin1String(""));
    case K::Flag:
        return !text.isNull() ? QString::fromUtf8(text) : QStringLiteral("F");
    case K::IntText: {
        QByteArrayView t;
        // Blanks alone count as NULL here. A text that is not blank but no number still becomes 0.
        const bool blank = text.isNull() || (asciiTrimmed(text, t) ? t.isEmpty() : QString::fromUtf8(text).trimmed().isEmpty());
        return blank ? QVariant(QMetaType(QMetaType::Int)) : QVariant(PackVarToInt(text));
    }
    case K::Blob:
    case K::OptBlob: {
        // An array made from "" is empty but not null, which keeps a missing Blob apart from a
        // missing OptBlob.
        if (text.isNull())
            return field.kind == K::Blob ? QVariant(QByteArray("")) : QVariant(QMetaType(QMetaType::QByteArray));
        try {
            return Base64ToStr(QString::fromUtf8(text));
        } catch (const std::exception &) {
            // The message quotes 40 characters at most, because the text of a blob can be very
            // long.
            throw badValue(node, attr, QString::fromUtf8(text).left(40));
        }
    }
    // The import filters these kinds out before it gets here; an invalid variant is the answer for
    // other callers.
    case K::SkipInt:
    case K::SkipText:
        break;
    }
    return {};
}

} // namespace exchange
