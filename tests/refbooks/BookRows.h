#pragma once

// Rows several tests of the same book start from.

// Colours 1 "Белый", 2 "Дуб", 3 "Орех"; colour groups 1 "ПВХ" with price
// groups 1 "Белые" (code W for white) and 2 "Ламинация" (D for oak), and
// 2 "Алюминий"; materials 1..3 of colour group 1, priced in both price groups.
inline constexpr const char *ColorBookRows[] = {
    "insert into spr_color (id_color, name, vid, color) values (1, 'Белый', 0, 16777215)",
    "insert into spr_color (id_color, name, vid, color) values (2, 'Дуб', 0, 4210816)",
    "insert into spr_color (id_color, name, vid, color) values (3, 'Орех', 0, 2105376)",
    "insert into spr_color_group1 (id_group, name) values (1, 'ПВХ')",
    "insert into spr_color_group1 (id_group, name) values (2, 'Алюминий')",
    "insert into spr_color_group2 (id_group, id_group_zena, name) values (1, 1, 'Белые')",
    "insert into spr_color_group2 (id_group, id_group_zena, name) values (1, 2, 'Ламинация')",
    "insert into spr_color_group3 (id_group, id_group_zena, id_color, kod) values (1, 1, 1, 'W')",
    "insert into spr_color_group3 (id_group, id_group_zena, id_color, kod) values (1, 2, 2, 'D')",
    "insert into spr_mat (id_mat, art, name, id_group_color) values (1, 'A1', 'Рама', 1)",
    "insert into spr_mat (id_mat, art, name, id_group_color) values (2, 'A2', 'Створка', 1)",
    "insert into spr_mat (id_mat, art, name, id_group_color) values (3, 'A3', 'Импост', 1)",
    "insert into spr_mat_zena select id_mat, 1, 1, 10 * id_mat from spr_mat",
    "insert into spr_mat_zena select id_mat, 1, 2, 20 * id_mat from spr_mat",
};

// Parameters 1 "Ручка" (values 11 "Слева", 12 "Справа") and the hidden 2
// "Цвет ручки" (13 "Белый"), and one row of the fittings rules that uses
// value 12.
inline constexpr const char *ParamBookRows[] = {
    "insert into rsh_param_name (id_param_name, name, is_hide) values (1, 'Ручка', 'F')",
    "insert into rsh_param_name (id_param_name, name, is_hide) values (2, 'Цвет ручки', 'T')",
    "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (11, 1, 'Слева')",
    "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (12, 1, 'Справа')",
    "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (13, 2, 'Белый')",
    "insert into spr_rsh_param_prim values (0, 6, 1, 1, 1, 1, 12)",
};
