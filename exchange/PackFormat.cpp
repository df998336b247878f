#include "exchange/PackFormat.h"

#include "core/Messages.h"
#include "core/ValueConv.h"

#include <cmath>

namespace exchange {

namespace {

using K = PackKind;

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

constexpr PackField Cons[] = {
    {"id_cons", "ID_CONS", K::Int},       {"id_parent_kontur", "ID_PARENT_KONTUR", K::Int},
    {"stv_params", "STV_PARAMS", K::Text}, {"f_sqrt", "F_SQRT", K::Float},
    {"perimetr", "PERIMETR", K::Float},   {"id_furn", "ID_FURN", K::Int},
    {"id_furn_var", "ID_FURN_VAR", K::Int}, {"id_furn_tip", "ID_FURN_TIP", K::Int},
    {"W", "W", K::Int},                   {"H", "H", K::Int},
    {"n_pl", "N_PL", K::Int},             {"name_furn", nullptr, K::SkipText},
    {"komp_furn", nullptr, K::SkipText},  {"tip_otkr_furn", nullptr, K::SkipText},
};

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

constexpr PackField Job[] = {
    {"id_oper", "ID_OPER", K::Int},   {"id_mat", "ID_MAT", K::Int},       {"id_color", "ID_COLOR", K::Int},
    {"zena_seb", "ZENA_SEB", K::Float}, {"kol", "KOL", K::Float},         {"zena_exp", "ZENA_EXP", K::Float},
    {"massa", "MASSA", K::Float},
};

constexpr PackField Plat[] = {
    {"docnum", "DOCNUM", K::Int},     {"vid", "VID", K::Int},             {"docdate", "DOCDATE", K::OptDate},
    {"komment", "KOMMENT", K::Text},  {"syma", "SYMA", K::Float},
};

PackError badValue(const PackNode &node, QAnyStringView attr, const QString &text)
{
    return PackError(msgFormat(MsgId::PackBadValue, attr.toString(), node.name, text));
}

bool isNoDate(const QString *text)
{
    return !text || text->isEmpty() || *text == QLatin1String("0:00:00");
}

QDate readDate(const PackNode &node, QAnyStringView attr, const QString &text)
{
    const QDate date = text.size() == 10 ? QDate::fromString(text, QStringLiteral("dd.MM.yyyy")) : QDate();
    if (!date.isValid())
        throw badValue(node, attr, text);
    return date;
}

} // namespace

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
    switch (kind) {
    case K::Int:
    case K::GeomInt:
    case K::SkipInt:
        return value.isNull() ? QStringLiteral("0") : QString::number(qRound64(value.toDouble()));
    case K::Float:
        // Always ".": the reader takes either separator, other readers expect this one.
        return value.isNull() ? QStringLiteral("0") : QString::number(value.toDouble(), 'g', 15);
    case K::Date:
    case K::OptDate:
        return value.isNull() ? QString() : DateToTextDMY(value.typeId() == QMetaType::QDateTime
                                                               ? value.toDateTime().date()
                                                               : value.toDate());
    case K::Blob:
    case K::OptBlob:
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

int PackVarToInt(const QString *text)
{
    if (!text)
        return 0;
    bool ok = false;
    const int v = text->trimmed().toInt(&ok);
    return ok ? v : 0;
}

double PackVarToFloat(const PackNode &node, QAnyStringView attr)
{
    const QString *text = node.attr(attr);
    if (!text)
        return 0;
    QString t = text->trimmed();
    // The first "," or "." is the decimal point.
    for (QChar &c : t)
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            c = QLatin1Char('.');
            break;
        }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw badValue(node, attr, *text);
    return v;
}

QVariant PackReadValue(const PackNode &node, const PackField &field)
{
    const QLatin1String attr(field.attr);
    const QString *text = node.attr(attr);
    switch (field.kind) {
    case K::Int:
        return PackVarToInt(text);
    case K::GeomInt: {
        if (!text || text->isEmpty())
            return 0;
        bool ok = false;
        const int v = text->trimmed().toInt(&ok);
        if (!ok)
            throw badValue(node, attr, *text);
        return v;
    }
    case K::Float:
        return PackVarToFloat(node, attr);
    case K::Date:
        return readDate(node, attr, text ? *text : QString());
    case K::OptDate:
        return isNoDate(text) ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(readDate(node, attr, *text));
    case K::Text:
        return text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString));
    case K::TextOrEmpty:
        return text ? *text : QString(QLatin1String(""));
    case K::Flag:
        return text ? *text : QStringLiteral("F");
    case K::IntText:
        return !text || text->trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(PackVarToInt(text));
    case K::Blob:
    case K::OptBlob: {
        if (!text)
            return field.kind == K::Blob ? QVariant(QByteArray("")) : QVariant(QMetaType(QMetaType::QByteArray));
        try {
            return Base64ToStr(*text);
        } catch (const std::exception &) {
            throw badValue(node, attr, text->left(40));
        }
    }
    case K::SkipInt:
    case K::SkipText:
        break;
    }
    return {};
}

} // namespace exchange
