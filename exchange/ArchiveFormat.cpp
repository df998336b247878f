/*
 * Holds the format of the exchange archive and the text form of its values. A fixed list of tables
 * gives each XML element its attributes with their kinds and the messages for export and import.
 * The list is built once, and both the lookup by element name and the import order hand out
 * pointers into it. The other functions turn bytes, dates and numbers into attribute text and
 * back; blank dates read as null, blank numbers as 0, and text that cannot be read ends in an
 * ArchiveError. A last check judges the names of archive entries.
 */
#include "exchange/ArchiveFormat.h"

#include "core/ValueConv.h"
#include "platform/text/Cp1251.h"

#include <QDir>
#include <QHash>
#include <QLocale>

#include <charconv>

namespace exchange {

namespace {

// One-letter aliases keep every attribute of the list below down to a short pair of name and kind,
// so that a whole table fits into one row.
constexpr AttrKind I = AttrKind::I;
constexpr AttrKind N = AttrKind::N;
constexpr AttrKind T = AttrKind::T;
constexpr AttrKind D = AttrKind::D;
constexpr AttrKind B = AttrKind::B;
constexpr AttrKind R = AttrKind::R;
constexpr AttrKind X = AttrKind::X;
// The optional third value of an attribute entry. In each table that uses it, the flagged
// attributes stand together at the end of the list, after all the unflagged ones; keep to that
// when adding one.
constexpr bool Further = true;

// A picture written by this program: the marker, then Base64.
const QLatin1String RawMarker("base64:");

// Each entry gives the table's number, its element name, its attributes, then the export message
// with its number and the import message with its number. The table numbers must run from 1
// without gaps and in this order, because ImportOrder finds table n at position n - 1. The message
// numbers are separate and need not be unique: tables 4 and 5 share number 4. Names are matched
// with their case, so an attribute listed as "INN" is not found as "inn".
std::vector<ArchiveTable> makeTables()
{
    // Two places depart from the plain sequence. Tables 43 and 44 have import numbers 42 and 41,
    // because ImportOrder takes 44 before 43. Tables 66 and 67 name the same elements as 51 and 52
    // but have no import message, and ImportOrder leaves them out. A new table goes at the end
    // with the next number, and its number must also be added to a range in ImportOrder, or it is
    // not among the tables that function returns.
    return {
        {1, "rsh_param_name", {{"id_param_name", I}, {"name", T}, {"is_hide", T}},
         MsgId::ExchangeExportParamNames, 1, MsgId::ExchangeImportParams, 1},
        {2, "rsh_param_value", {{"id_param_name", I}, {"id_param_value", I}, {"fvalue", T}},
         MsgId::ExchangeExportParamValues, 2, MsgId::ExchangeImportParamValues, 2},
        {3, "rsh_spr_tip_furn", {{"id_tip_furn", I}, {"name", T}},
         MsgId::ExchangeExportFittingsTypes, 3, MsgId::ExchangeImportFittingsTypes, 3},
        {4, "rsh_spr_tip_furn_var", {{"id_var", I}, {"id_tip_furn", I}, {"id_tip", X}, {"name", T}, {"cnt_stor", I}, {"stor_ruch", I}, {"is_sliding", T}, {"is_left_right", T}, {"id_param_name_side", I}, {"id_param_value_left", I}, {"id_param_value_right", I, Further}, {"kol_side", I, Further}, {"w_min", I, Further}, {"w_max", I, Further}, {"h_min", I, Further}, {"h_max", I, Further}, {"is_arched", I, Further}},
         MsgId::ExchangeExportFittingsKits, 4, MsgId::ExchangeImportFittingsKits, 4},
        {5, "rsh_spr_tip_furn_elem", {{"id_furn", I}, {"id_var", I}, {"n_stor", I}, {"w_min", I}, {"w_max", I}, {"alp_min", I}, {"alp_max", I}, {"r_min", I}, {"r_max", I}, {"is_rotate", T}},
         MsgId::ExchangeExportFittingsKitSides, 4, MsgId::ExchangeImportFittingsKitSides, 4},
        {6, "rsh_str_furns", {{"id_furn", I}, {"id_furn_var", I}, {"idx", I}, {"id_elem", I}, {"group_name", T}, {"l_min", I}, {"l_max", I}, {"kol", I}, {"id_mat", I}, {"vid_rsh", I}, {"id_color", I}, {"id_group", I}, {"id_upper", I}},
         MsgId::ExchangeExportFittingsMainElements, 5, MsgId::ExchangeImportFittingsMainElements, 5},
        {7, "rsh_str_furns_elems", {{"id_furn", I}, {"id_furn_var", I}, {"idx", I}, {"id", I}, {"id_mat", I}, {"id_color", I}, {"kol", N}},
         MsgId::ExchangeExportFittingsExtraElements, 6, MsgId::ExchangeImportFittingsExtraElements, 6},
        {8, "rsh_str_furns_kompl", {{"id_furn", I}, {"id_furn_var", I}, {"idx", I}, {"id", I}, {"id_kompl", I}, {"kol", N}},
         MsgId::ExchangeExportFittingsExtraKits, 7, MsgId::ExchangeImportFittingsExtraKits, 7},
        {9, "rsh_str_furns_prim", {{"id_furn", I}, {"id_furn_var", I}, {"idx", I}, {"n_stor", I}, {"w_min", I}, {"w_max", I}, {"r_min", I}, {"r_max", I}, {"alp_min", I}, {"alp_max", I}},
         MsgId::ExchangeExportFittingsSideApplicability, 8, MsgId::ExchangeImportFittingsSideApplicability, 8},
        {10, "rsh_str_furns_params", {{"id_furn", I}, {"id_furn_var", I}, {"idx", I}, {"id", I}, {"id_param_name", T}, {"id_param_value", I}},
         MsgId::ExchangeExportFittingsExtraParams, 8, MsgId::ExchangeImportFittingsExtraParams, 8},
        {11, "rsh_sys_spec_prim", {{"id_sys", I}, {"vid", I}, {"id_obj", I}, {"id_str", I}, {"id", I}, {"id_param_name", T}, {"id_param_value", I}},
         MsgId::ExchangeExportSysSpecPrim, 9, MsgId::ExchangeImportSysSpecPrim, 9},
        {12, "spr_blank", {{"name", T}, {"body", B}, {"id_blank", I}, {"idx", I}, {"INN", T}, {"OGRN", T}, {"RS", T}, {"KS", T}, {"BIK", T}, {"BANK", T}, {"FACT_ADRES", T}, {"UR_ADRES", T}, {"FULL_NAME", T}, {"BOSS_NAME", T}, {"BOSS_DOLJ", T}, {"BUH_NAME", T}},
         MsgId::ExchangeExportLetterheads, 10, MsgId::ExchangeImportLetterheads, 10},
        {13, "spr_brig", {{"id_brig", I}, {"name", T}, {"komment", T}},
         MsgId::ExchangeExportBrigades, 11, MsgId::ExchangeImportBrigades, 11},
        {14, "spr_color", {{"id_color", I}, {"name", T}, {"image_color", R}, {"color", I}, {"id_color_in", I}, {"id_color_out", I}, {"vid", I}},
         MsgId::ExchangeExportColors, 12, MsgId::ExchangeImportColors, 12},
        {15, "spr_color_group1", {{"id_group", I}, {"name", T}},
         MsgId::ExchangeExportColorGroups, 13, MsgId::ExchangeImportColorGroups, 13},
        {16, "spr_color_group2", {{"id_group", I}, {"id_group_zena", I}, {"name", T}},
         MsgId::ExchangeExportPriceGroups, 14, MsgId::ExchangeImportPriceGroups, 14},
        {17, "spr_color_group3", {{"id_group", I}, {"id_group_zena", I}, {"id_color", I}, {"kod", T}},
         MsgId::ExchangeExportColorCodes, 15, MsgId::ExchangeImportColorCodes, 15},
        {18, "spr_const", {{"name", T}, {"full_name", T}, {"vid_value", T}, {"i_value", I}, {"s_value", T}, {"f_value", N}, {"d_value", D}},
         MsgId::ExchangeExportConstants, 16, MsgId::ExchangeImportConstants, 16},
        {19, "spr_diff", {{"id_diff", I}, {"name", T}, {"koeff", N}, {"abbr", T}, {"idx", I}, {"is_arc", I}, {"is_90", I}, {"IS_SHTULP", I}, {"sqrt_min", N}, {"sqrt_max", N}, {"cnt_imp_min", I}, {"cnt_imp_max", I}, {"CNT_STV_MIN", I}, {"CNT_STV_MAX", I}, {"CNT_RAMA_MIN", I}, {"CNT_RAMA_MAX", I}, {"TYP_IZD", I}},
         MsgId::ExchangeExportDifficulty, 17, MsgId::ExchangeImportDifficulty, 17},
        {20, "spr_jal_zag", {{"id_jal", I}, {"name", T}, {"dw", I}, {"dh", I}, {"is_cad", T}, {"color", I}, {"tex", R}},
         MsgId::ExchangeExportBlinds, 18, MsgId::ExchangeImportBlinds, 18},
        {21, "spr_jal_cnt", {{"id_jal", I}, {"id_str", I}, {"id_mat", I}, {"hmin", I}, {"hmax", I}, {"wmin", I}, {"wmax", I}},
         MsgId::ExchangeExportBlindsMainElements, 19, MsgId::ExchangeImportBlindsMainElements, 19},
        {22, "spr_jal_rsh", {{"id_jal", I}, {"id_str", I}, {"idx", I}, {"vid", I}, {"razmer", N}, {"koeff", N}, {"delta_step", N}, {"vid_basa", I}},
         MsgId::ExchangeExportBlindsElementCalc, 20, MsgId::ExchangeImportBlindsElementCalc, 20},
        {23, "spr_jal_cnt_prim", {{"id_jal", I}, {"id_str", I}, {"idx", I}, {"id_param_name", T}, {"id_param_value", I}},
         MsgId::ExchangeExportBlindsParams, 21, MsgId::ExchangeImportBlindsParams, 21},
        {24, "spr_mat", {{"id_mat", I}, {"id_group", I}, {"name", T}, {"unit", T}, {"art", T}, {"typel", I}, {"w", I}, {"h_prof", N}, {"komment", T}, {"is_mont", T}, {"tip_mat", I}, {"vid_tip_mat", I}, {"koeff", N}, {"l", I}, {"unit2", T}, {"pred_name", T}, {"tip_razmer", I}, {"id_val", I}, {"id_group_color", I}, {"duble_raskr", I}, {"naplav", N}, {"kod_so", X}, {"id_pred", X}, {"massa", N}, {"zena", N, Further}, {"art_arm", T, Further}, {"delta_arm", N, Further}, {"id_color_default", I, Further}, {"id_gost", I, Further}, {"id_mat_arm", I, Further}, {"is_precision_arm", T, Further}, {"nahl_sh", N, Further}, {"nahl_sp", N, Further}, {"opt_freza", I, Further}, {"opt_kant", I, Further}, {"vid_color", I, Further}, {"zena_color1", N, Further}, {"zena_color2", N, Further}},
         MsgId::ExchangeExportMaterials, 22, MsgId::ExchangeImportMaterials, 22},
        {25, "spr_mat_group", {{"id_group", I}, {"id_upper", I}, {"name", T}, {"prc_unit", N}},
         MsgId::ExchangeExportMaterialGroups, 23, MsgId::ExchangeImportMaterialGroups, 23},
        {26, "spr_mat_tip", {{"id_mat", I}, {"id_tip_group", I}},
         MsgId::ExchangeExportMaterialGroupings, 24, MsgId::ExchangeImportMaterialGroupings, 24},
        {27, "spr_mat_zena", {{"id_mat", I}, {"id_group_color", I}, {"id_group_zena", I}, {"zena", N}},
         MsgId::ExchangeExportMaterialPrices, 25, MsgId::ExchangeImportMaterialPrices, 25},
        {28, "spr_mosk_zag", {{"id_mosk", I}, {"name", T}, {"delta_w", I}, {"delta_h", I}},
         MsgId::ExchangeExportMosquitoNets, 26, MsgId::ExchangeImportMosquitoNets, 26},
        {29, "spr_mosk_cnt", {{"id_mosk_str", I}, {"id_mosk", I}, {"id_mat", I}, {"norma", N}, {"w", N}, {"is_step", T}, {"delta_step", I}, {"vid_rash", I}, {"id_color", I}, {"sqrt_min", N}, {"sqrt_max", N}, {"step_w", I}, {"step_h", I}, {"koeff", N, Further}},
         MsgId::ExchangeExportMosquitoElements, 27, MsgId::ExchangeImportMosquitoSpec, 27},
        {30, "spr_pr_sys", {{"id_sys", I}, {"id_group", I}, {"name", T}, {"id_imp", I}, {"id_zapoln", I}, {"id_rama1", I}, {"id_rama2", I}, {"id_rama3", I}, {"id_rama4", I}, {"id_stv1", I}, {"id_stv2", I}, {"id_stv3", I}, {"id_stv4", I}, {"is_hide", T}, {"id_color_group", I}, {"id_color_in", I}, {"id_color", I}, {"vid", I}, {"rskl_min_w", I}, {"rskl_vid_basa", I, Further}},
         MsgId::ExchangeExportProfileSystems, 28, MsgId::ExchangeImportProfileSystems, 28},
        {31, "spr_pr_sys_group", {{"id_group", I}, {"id_upper", I}, {"name", T}},
         MsgId::ExchangeExportProfileSystemGroups, 29, MsgId::ExchangeImportProfileSystemGroups, 29},
        {32, "spr_pr_sys_params", {{"id_sys", I}, {"id_str", I}, {"id_param_name", T}, {"id_param_value", I}},
         MsgId::ExchangeExportSystemDefaults, 30, MsgId::ExchangeImportSystemDefaults, 30},
        {33, "spr_pr_sys_profils", {{"id_sys", I}, {"id_sys_str", I}, {"id_mat", I}, {"idx", I}, {"name", T}, {"id_color", I}, {"w_min", I}, {"w_max", I}, {"r_min", I}, {"r_max", I}, {"alp_min", I}, {"alp_max", I}},
         MsgId::ExchangeExportSystemProfiles, 31, MsgId::ExchangeImportSystemProfiles, 31},
        {34, "spr_pr_sys_vst_zag", {{"id_sys", I}, {"id_vst", I}, {"id_por", I}, {"name", T}},
         MsgId::ExchangeExportInserts, 32, MsgId::ExchangeImportInsertHeaders, 32},
        {35, "spr_pr_sys_vst_spec", {{"id_sys", I}, {"id_vst", I}, {"id_str", I}, {"id_mat", I}, {"id_color", I}, {"vid_rsh", I}, {"kol", I}, {"razmer", N}, {"koeff", N}, {"ugol", I}, {"delta_step", N}},
         MsgId::ExchangeExportInsertSpec, 33, MsgId::ExchangeImportInsertSpec, 33},
        {36, "spr_pr_sys_vst_params", {{"id_sys", I}, {"id_vst", I}, {"id_str", I}, {"id_param_name", I}, {"id_param_value", I}},
         MsgId::ExchangeExportInsertParams, 34, MsgId::ExchangeImportInsertParams, 34},
        {37, "spr_rep_forms", {{"id_form", I}, {"idx", I}, {"form_name", T}, {"form_body", T}, {"form_tip", I}, {"komment", T}, {"user_level", I}, {"ver", I}, {"guid", T}, {"is_mod", I}, {"img", B}, {"rating", I, Further}},
         MsgId::ExchangeExportReports, 35, MsgId::ExchangeImportReports, 35},
        {38, "spr_rep_forms_val", {{"id_form", I}, {"id_val", I}, {"tip_val", I}, {"id", I}, {"name", T}},
         MsgId::ExchangeExportReportVars, 36, MsgId::ExchangeImportReportVars, 36},
        {39, "spr_rsh_kompl_zag", {{"id_kompl", I}, {"name", T}, {"vid", I}},
         MsgId::ExchangeExportKits, 37, MsgId::ExchangeImportKits, 37},
        {40, "spr_rsh_kompl_cnt", {{"id_kompl", I}, {"id_kompl_cnt", I}, {"id_mat", I}, {"norma", N}, {"vid_rsh", I}, {"id_color", I}},
         MsgId::ExchangeExportKitContents, 38, MsgId::ExchangeImportKitContents, 38},
        {41, "spr_rsh_kompl_cnt_params", {{"id_kompl", I}, {"id_kompl_cnt", I}, {"id_kompl_str", I}, {"id_param_name", T}, {"id_param_value", I}},
         MsgId::ExchangeExportKitParams, 39, MsgId::ExchangeImportKitParams, 39},
        {42, "spr_rsh_pril_zag", {{"id_sys", I}, {"id_pril", I}, {"delta_w", N}, {"delta_h", N}, {"name", T}, {"idx", I}, {"vid", I}, {"is_one_pl", T}},
         MsgId::ExchangeExportAdjacencies, 40, MsgId::ExchangeImportAdjacencies, 40},
        {43, "spr_rsh_pril_mat", {{"id_sys", I}, {"id_pril", I}, {"id", I}, {"vid", I}, {"id_mat", I}, {"id_color", I}},
         MsgId::ExchangeExportAdjacencySpec, 41, MsgId::ExchangeImportAdjacencySpec, 42},
        {44, "spr_rsh_pril_cnt", {{"id_sys", I}, {"id_pril", I}, {"id_str", I}, {"id_mat", I}, {"id_color", I}, {"vid_rash", I}, {"kol", I}, {"razmer", N}, {"koeff", N}, {"ugol", I}},
         MsgId::ExchangeExportAdjacencyContents, 42, MsgId::ExchangeImportAdjacencyContents, 41},
        {45, "spr_rsh_soed_zag", {{"id_sys", I}, {"id_soed", I}, {"name", T}, {"tip", I}, {"delta_w_default", N}, {"idx", I}, {"is_act", T}, {"w_min", I}, {"w_max", I}, {"cnt_elem_min", I}, {"cnt_elem_max", I}, {"alp_min", I}, {"alp_max", I}},
         MsgId::ExchangeExportJoints, 43, MsgId::ExchangeImportJoints, 43},
        {46, "spr_rsh_soed_cnt", {{"id_sys", I}, {"id_soed", I}, {"id_str", I}, {"id_mat", I}, {"id_color", I}, {"delta_w", N}, {"ugol", I}, {"is_vert", T}, {"idx_art", I}},
         MsgId::ExchangeExportJointContents, 44, MsgId::ExchangeImportJointElements, 44},
        {47, "spr_rsh_soed_spec", {{"id_sys", I}, {"id_soed", I}, {"id_oper", I}, {"id_mat", I}, {"id_color", I}, {"vid_rash", I}, {"kol", N}, {"razmer", N}, {"koeff", N}, {"ugol", I}},
         MsgId::ExchangeExportJointSpec, 45, MsgId::ExchangeImportJointSpec, 45},
        {48, "spr_rsh_zapoln_zag", {{"id_sys", I}, {"id_soed_zapoln", I}, {"name", T}, {"razmer", N}, {"ugol_min", I}, {"ugol_max", I}, {"radius_min", I}, {"radius_max", I}, {"w_min", I}, {"w_max", I}, {"idx", I}},
         MsgId::ExchangeExportFillings, 46, MsgId::ExchangeImportFillings, 46},
        {49, "spr_rsh_zapoln_elem", {{"id_sys", I}, {"id_soed_zapoln", I}, {"id_str", I}, {"id_mat", I}, {"id_color", I}},
         MsgId::ExchangeExportFillingElements, 47, MsgId::ExchangeImportFillingElements, 47},
        {50, "spr_rsh_zapoln_spec", {{"id_sys", I}, {"id_soed_zapoln", I}, {"id_str", I}, {"id_mat", I}, {"id_color", I}, {"vid_rash", I}, {"kol", N}, {"razmer", N}, {"koeff", N}, {"delta_step", N}, {"ugol", I}, {"alp_min", I}, {"alp_max", I}, {"id_mat_prof", I}},
         MsgId::ExchangeExportFillingSpec, 48, MsgId::ExchangeImportFillingSpec, 48},
        {51, "spr_rskl_zag", {{"id_rskl", I}, {"name", T}, {"vid", I}, {"razmer", X}, {"razmer_h", N}, {"razmer_b", N}, {"step_h", N}, {"step_b", N}, {"box_h", I}, {"box_b", I}, {"min_w", I}},
         MsgId::ExchangeGlazingBarsHeader, 49, MsgId::ExchangeImportGlazingBarsHeader, 49},
        {52, "spr_rskl_cnt", {{"id_rskl", I}, {"id_rskl_str", I}, {"id_mat", I}, {"vid_rsh", I}, {"kol", N}, {"razmer", N}, {"id_color", N}, {"koeff", N}, {"delta_step", N}},
         MsgId::ExchangeGlazingBarsSpec, 50, MsgId::ExchangeImportGlazingBarsSpec, 50},
        {53, "spr_rskl_zapoln", {{"id_rskl", I}, {"id_zapoln", I}},
         MsgId::ExchangeGlazingBarsFillings, 51, MsgId::ExchangeImportGlazingBarsFillings, 51},
        {54, "spr_sysprofils_spec", {{"id_sys", I}, {"id_sys_str", I}, {"id_oper", I}, {"id_mat", I}, {"id_color", I}, {"kol", N}, {"vid_rsh", I}, {"razmer", N}, {"koeff", N}, {"step_round", N}, {"r_min", I}, {"r_max", I}, {"ugol", I}, {"alp_min", I}, {"alp_max", I}, {"id_color_prof", I}},
         MsgId::ExchangeExportSystemProfileSpec, 52, MsgId::ExchangeImportSystemProfileSpec, 52},
        {55, "spr_sys_furns", {{"id_sys", I}, {"id_tip_furn", I}, {"id_var", I}, {"idx", I}},
         MsgId::ExchangeExportSystemFittingsLinks, 53, MsgId::ExchangeImportSystemFittingsLinks, 53},
        {56, "spr_tip_doms", {{"id_tip", I}, {"vid", I}, {"name", T}},
         MsgId::ExchangeExportHouseTypes, 54, MsgId::ExchangeImportHouseTypes, 54},
        {57, "spr_tip_group_mat", {{"id_tip_group", I}, {"name", T}},
         MsgId::ExchangeExportMaterialGroupingTypes, 55, MsgId::ExchangeImportMaterialGroupingTypes, 55},
        {58, "spr_tip_plat", {{"id_tip_plat", I}, {"name", T}},
         MsgId::ExchangeExportPaymentTypes, 56, MsgId::ExchangeImportPaymentTypes, 56},
        {59, "spr_val", {{"id_val", I}, {"name", T}, {"short_name", T}, {"kurs", N, Further}},
         MsgId::ExchangeExportCurrencies, 57, MsgId::ExchangeImportCurrencies, 57},
        {60, "spr_val_kurs", {{"id_val", I}, {"fdate", D}, {"kurs", N}},
         MsgId::ExchangeExportCurrencyRates, 58, MsgId::ExchangeImportCurrencyRates, 58},
        {61, "spr_zapoln_zag", {{"id_zapoln", I}, {"name", T}},
         MsgId::ExchangeExportFillings, 59, MsgId::ExchangeImportFillings, 59},
        {62, "spr_zapoln_cnt", {{"id_zapoln", I}, {"id_str", I}, {"id_mat", I}, {"id_color", I}, {"vid", I}},
         MsgId::ExchangeExportFillingComposition, 60, MsgId::ExchangeImportFillingComposition, 60},
        {63, "spr_zapoln_elem", {{"id_zapoln_elem", I}, {"id_mat", I}, {"id_color", I}, {"name", T}, {"vid", I}, {"w_min", I}, {"w_max", I}},
         MsgId::ExchangeExportFillingCompositionElements, 61, MsgId::ExchangeImportFillingElements, 61},
        {64, "spr_zapoln_elem_spec", {{"id_zapoln_elem", I}, {"id_str", I}, {"id_mat", I}, {"id_color", I}, {"kol", I}, {"vid_rsh", I}, {"razmer", N}, {"koeff", N}, {"step_round", N}, {"sqrt_min", N}, {"sqrt_max", N}},
         MsgId::ExchangeExportFillingCompositionSpec, 62, MsgId::ExchangeImportFillingCompositionSpec, 62},
        {65, "spr_rsh_param_prim", {{"id_sys", I}, {"vid", I}, {"id_obj_zag", I}, {"id_obj_cnt", I}, {"id_str", I}, {"id_param_name", I}, {"id_param_value", I}},
         MsgId::ExchangeExportSettingParams, 63, MsgId::ExchangeImportSettingParams, 63},
        {66, "spr_rskl_zag", {{"id_rskl", X}, {"name", X}, {"vid", X}, {"razmer_h", X}, {"razmer_b", X}, {"step_h", X}, {"step_b", X}, {"box_h", X}, {"box_b", X}, {"razmer", X}},
         MsgId::ExchangeExportGlazingBarsHeader, 64, std::nullopt, 0},
        {67, "spr_rskl_cnt", {{"id_rskl", X}, {"id_rskl_str", X}, {"id_mat", X}, {"id_color", X}, {"vid_rsh", X}, {"kol", X}, {"razmer", X}, {"koeff", X}, {"delta_step", X}},
         MsgId::ExchangeExportGlazingBarsSettings, 65, std::nullopt, 0},
        {68, "spr_rsh_sys_mont", {{"id_sys", I}, {"id_mont", I}, {"idx", I}, {"name", T}},
         MsgId::ExchangeExportMountingsHeader, 66, MsgId::ExchangeImportMountingsHeader, 66},
        {69, "spr_rsh_sys_mont_spec", {{"id_sys", I}, {"id_mont", I}, {"id_str", I}, {"id_mat", I}, {"id_color", I}, {"vid_prim", I}, {"vid_rsh", I}, {"kol", N}, {"razmer", N}, {"koeff", N}, {"delta_step", N}, {"alp_min", I}, {"alp_max", I}, {"prim_id_mat", I}, {"prim_id_color", I}},
         MsgId::ExchangeExportMountingsSpec, 67, MsgId::ExchangeImportMountingsTable, 67},
        {70, "aks_nabor_group", {{"id_group", I}, {"id_upper", I}, {"name", T}, {"razmer", N}},
         MsgId::ExchangeAccessories1, 68, MsgId::ExchangeImportAccessories1, 68},
        {71, "aks_nabor_zag", {{"id_nabor", I}, {"id_mat", I}, {"id_color", I}, {"name", T}, {"id_group", I}, {"stor_def", I}, {"s_not", I}},
         MsgId::ExchangeAccessories2, 69, MsgId::ExchangeImportAccessories2, 69},
        {72, "aks_nabor_cnt", {{"id_nabor", I}, {"id_str", I}, {"id_mat", I}, {"id_color", I}, {"kol", I}, {"razmer", N}, {"koeff", N}, {"step_round", N}, {"vid_rsh", I}, {"alp_min", I}, {"alp_max", I}},
         MsgId::ExchangeAccessories3, 70, MsgId::ExchangeImportAccessories3, 70},
        {73, "spr_events", {{"id_event", I}, {"is_act", T}, {"id_lang", I}, {"name", T}, {"idx", I}, {"vid", I}, {"new_id_status", I}, {"body", B}},
         MsgId::ExchangeEvents, 71, MsgId::ExchangeImportEvents, 71},
        {74, "spr_plugins", {{"ID_PLAGIN", I}, {"NAME", T}, {"KOMMENT", T}, {"DESCR", B}, {"SCRIPT_BODY", B}, {"VERSION", I}},
         MsgId::ExchangePlugins, 72, MsgId::ExchangeImportPlugins, 72},
        {75, "spr_status", {{"ID_STATUS", I}, {"IDX", I}, {"NAME", T}, {"COLOR", I}},
         MsgId::ExchangeStatuses, 72, MsgId::ExchangeImportStatuses, 73},
    };
}

} // namespace

// A linear search that respects case and gives the position in attrs, counted from 0. In
// rsh_param_name, "is_hide" gives 2 and "IS_HIDE" gives -1. The caller must test for -1 before
// using the result as an index.
int ArchiveTable::attrIndex(QStringView name) const
{
    for (size_t i = 0; i < attrs.size(); ++i)
        if (name == QLatin1String(attrs[i].name))
            return int(i);
    return -1;
}

// Derived from the element name by upper-casing it, so spr_mat becomes SPR_MAT. Tables that share
// an element, such as 51 and 66, therefore share this name too, and it cannot serve to tell them
// apart.
QString ArchiveTable::tableName() const
{
    return QString::fromLatin1(element).toUpper();
}

// Part of the file format, version included: a document written with another string has a
// different root element. The name holds Cyrillic letters, so it needs a UTF-16 literal; the
// Latin-1 strings used for the table names could not carry it.
QString RootElementName()
{
    return QStringLiteral("Orvanex-синхронизация_данных_v4.0.0");
}

QString DocumentEntryName()
{
    return QStringLiteral("obmen.xml");
}

QString ArchiveFileName()
{
    return QStringLiteral("obmen.zip");
}

const std::vector<ArchiveTable> &ArchiveTables()
{
    // Built on the first call, which C++ makes thread-safe for a local static, and not changed
    // afterwards. The pointers that FindArchiveTable and ImportOrder give out rely on this: if the
    // vector were rebuilt or grew later, they would dangle.
    static const std::vector<ArchiveTable> tables = makeTables();
    return tables;
}

const ArchiveTable *FindArchiveTable(QStringView element)
{
    // The index is filled once, on the first lookup, and its values point into the shared list
    // rather than to copies. Copies among the tables are skipped because an element may be listed
    // twice: spr_rskl_zag is both table 51 and table 66, and QHash::insert would let the later
    // entry replace the earlier one.
    static const QHash<QString, const ArchiveTable *> byName = [] {
        QHash<QString, const ArchiveTable *> map;
        for (const ArchiveTable &table : ArchiveTables())
            if (!table.isCopy())
                map.insert(QString::fromLatin1(table.element), &table);
        return map;
    }();
    // An element name outside the list gives nullptr, which the caller has to test. The match
    // respects case, and the keys are spelled as in the list, not in the upper case of tableName.
    return byName.value(element.toString(), nullptr);
}

// Returns the tables in the order in which they are to be imported: 1 to 42, then 44, 43, 45 to 65
// and 68 to 75, which makes 73 of the 75. The vector is new on each call, but its pointers lead
// into the shared list and must not be deleted.
std::vector<const ArchiveTable *> ImportOrder()
{
    const std::vector<ArchiveTable> &tables = ArchiveTables();
    std::vector<const ArchiveTable *> order;
    // Takes table numbers, not positions, and includes both ends: add(44, 44) appends the one
    // table at index 43. A number beyond the list would read past the vector, as operator[] does
    // not check.
    const auto add = [&](int from, int to) {
        for (int no = from; no <= to; ++no)
            order.push_back(&tables[no - 1]);
    };
    add(1, 42);
    // The contents of the adjacencies come before their spec here, the reverse of their table
    // numbers. It agrees with the import numbers 41 and 42 in the list, so a change of order has
    // to be made in both places.
    add(44, 44);
    add(43, 43);
    add(45, 65);
    // Starts at 68 to pass over tables 66 and 67, whose elements are already covered by 51 and 52
    // in the range above. Taking them in would list the same elements a second time.
    add(68, 75);
    return order;
}

QString StrToBase64(const QByteArray &bytes)
{
    // The leading :: selects the global converter instead of this function, which has the same
    // name and parameter. It has to stay when the line is edited.
    return ::StrToBase64(bytes);
}

QByteArray Base64ToStr(const QString &text)
{
    // Translates the converter's own ConvertError into an ArchiveError with a message for the
    // user, so that callers handle bad Base64 the same way as a bad number or date. Exceptions of
    // other types pass through unchanged.
    try {
        return ::Base64ToStr(text);
    } catch (const ConvertError &) {
        throw ArchiveError(msg(MsgId::ExchangeBase64Error));
    }
}

// Writes the form that TextToRaw recognises by its marker: the three bytes 1, 2, 3 become
// "base64:AQID". The marker and the test for it use the same constant, so the two functions stay
// in step.
QString RawToText(const QByteArray &bytes)
{
    // Nothing to store gives empty text without the marker, so an empty picture is not written as
    // a bare "base64:".
    if (bytes.isEmpty())
        return {};
    return RawMarker + QString::fromLatin1(bytes.toBase64());
}

// Reads both forms of a picture. Text with the marker is decoded from Base64; other text is taken
// as bytes spelled out as characters of code page 1251 and turned back into those bytes. The
// marker is matched exactly, including its case, and only at the very start, so a leading space
// sends the text down the second path.
QByteArray TextToRaw(const QString &text)
{
    if (text.startsWith(RawMarker)) {
        // The marker is cut off before decoding, as its colon is not a Base64 character. The abort
        // option matters: by default Qt skips characters that do not belong to Base64, and a
        // damaged picture would come back as wrong bytes instead of an error.
        const auto decoded = QByteArray::fromBase64Encoding(text.mid(RawMarker.size()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw ArchiveError(msg(MsgId::ExchangeBase64Error));
        return *decoded;
    }
    return cp1251::encode(text);
}

// Writes local-style text that the first format of each list in TextToDate reads back. An invalid
// moment becomes empty text, which reads back as an invalid one. Fractions of a second are not
// written.
QString DateToText(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    // Exactly midnight is taken to mean a date without a time, so a moment at 00:00:00 is written
    // as dd.MM.yyyy alone and one at 00:05:00 in the long form. Reading the short form gives the
    // start of that day, so a real midnight and a bare date are not told apart.
    if (moment.time() == QTime(0, 0))
        return moment.date().toString(QStringLiteral("dd.MM.yyyy"));
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// Tries the fixed forms with a time, then the fixed forms of a bare date, and last the regional
// form of this workstation. The regional form comes last because its meaning depends on the
// settings: the same digits may be read with day and month exchanged. Blank text gives an invalid
// moment without an error, while text that fits no form throws.
QDateTime TextToDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const char *const formats[] = {"dd.MM.yyyy hh:mm:ss", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm",
                                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss"};
    // A format has to match the whole text, so a bare date fails all of these and goes on to the
    // next list. The forms with single d, M and H accept values without a leading zero, such as an
    // hour of 7 rather than 07.
    for (const char *format : formats) {
        const QDateTime moment = QDateTime::fromString(t, QLatin1String(format));
        if (moment.isValid())
            return moment;
    }
    static const char *const dateFormats[] = {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"};
    // startOfDay gives the first moment of the day in local time. That is normally 00:00, but
    // later in a zone whose clocks skip midnight on that day.
    for (const char *format : dateFormats) {
        const QDate day = QDate::fromString(t, QLatin1String(format));
        if (day.isValid())
            return day.startOfDay();
    }
    // Files of older writers carry the writing workstation's regional form,
    // which was the program's.
    const QLocale locale;
    // The short regional form is tried with a time first and then as a date alone. An invalid date
    // gives an invalid startOfDay, so the one check after both attempts catches the failure of
    // either.
    QDateTime moment = locale.toDateTime(t, QLocale::ShortFormat);
    if (!moment.isValid())
        moment = locale.toDate(t, QLocale::ShortFormat).startOfDay();
    if (!moment.isValid())
        throw ArchiveError(t);
    return moment;
}

// Gives the shortest text that reads back as exactly the same double, with a dot whatever the
// locale. The shortest form may have an exponent: 1500 is written as "1500", but 100000 as
// "1e+05". TextToNumber accepts both, and any other reader of the file has to as well.
QString NumberToText(double value)
{
    char buffer[64];
    // The shortest form of a double needs far fewer than 64 characters, so the error code is not
    // examined. to_chars writes no terminating zero; the length has to come from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// Accepts a comma or a dot as the decimal sign, so "12,5" and "12.5" both give 12.5, and reads
// blank text as 0. Grouped digits are refused: "1 200" stops at the space, and "1.234,5" turns
// into "1.234.5" and stops at the second dot. A leading plus is refused too, as from_chars does
// not take one.
double TextToNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    QByteArray latin = t.toLatin1();
    latin.replace(',', '.');
    double value = 0;
    // Taken only after the replacement, which may give the array new storage and would leave an
    // earlier pointer dangling.
    const char *end = latin.constData() + latin.size();
    const auto result = std::from_chars(latin.constData(), end, value);
    // Both tests are needed. The error code reports text that does not start with a number or a
    // value out of range; the pointer reports leftovers, as in "12kg", where from_chars succeeds
    // with 12 and stops at the k.
    if (result.ec != std::errc() || result.ptr != end)
        throw ArchiveError(t);
    return value;
}

// Reads decimal whole numbers only: "12" gives 12, while "12.0", "12,5" and values beyond 64 bits
// throw an ArchiveError carrying the trimmed text. Blank text gives 0, as in TextToNumber, so a
// missing value and a written 0 look the same to the caller.
qint64 TextToInteger(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    if (!ok)
        throw ArchiveError(t);
    return value;
}

// Returns true for a name that could lead out of the folder the entries are unpacked to or be
// understood differently by the file system. It looks at the text alone and does not touch the
// disk, so links that already exist in the target folder are outside its view.
bool IsUnsafeEntryName(const QString &name)
{
    // The split below knows only the forward slash, so a backslash, which Windows also takes as a
    // separator, is refused outright. The colon test catches names such as "C:file", which are
    // relative to a drive and not absolute. A zero character would end the name early for system
    // calls that take C strings.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')) ||
        (name.size() >= 2 && name.at(1) == QLatin1Char(':')) || name.contains(QChar(0)))
        return true;
    // Compares whole path parts, so "a/../b" is refused while "a..b/c" passes; a plain search for
    // two dots would refuse both.
    return name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

} // namespace exchange
