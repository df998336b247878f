/* The demonstration settings, on top of the reference data of the fixture
   window (tests/fixtures/refdata.sql, window.sql and rskl.sql, run before
   this): what a newcomer needs to design a window of "Система 60" with its
   glazing bars, or a door of "Дверь 70", price it and print its order
   without a calculation message. */

/* Every line of the system in a colour, and the bead priced by the metre. */
UPDATE SPR_SYSPROFILS_SPEC SET ID_COLOR = 1 WHERE ID_SYS = 1 AND ID_COLOR = 0;
UPDATE SPR_RSH_ZAPOLN_SPEC SET ID_COLOR = 1 WHERE ID_SYS = 1 AND ID_COLOR = 0;
UPDATE RSH_STR_FURNS_ELEMS SET ID_COLOR = 1 WHERE ID_COLOR = 0;
UPDATE SPR_RSH_SYS_MONT_SPEC SET ID_COLOR = 1 WHERE ID_SYS = 1 AND ID_COLOR = 0;
/* Foam is priced by the can: the foam mounting takes 0.4 of a can per metre
   of frame, as the standard mounting does (the tests keep 0.1 per mm). */
UPDATE SPR_RSH_SYS_MONT_SPEC SET KOEFF = 0.0004 WHERE ID_SYS = 1 AND ID_MONT = 1 AND ID_MAT = 902;
UPDATE OR INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (104, 1, 1, 3)
  MATCHING (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA);
UPDATE SPR_MAT SET KOEFF = 0.001 WHERE ID_MAT = 104;

/* The glass unit "4-16-4", the system's default filling, in white like
   "4-16-4 белый": its layers give the colour its rows take and the colour
   the editor fills the opening with (a layer without one is drawn black). */
UPDATE SPR_ZAPOLN_CNT SET ID_COLOR = 1 WHERE ID_ZAPOLN = 1 AND ID_COLOR = 0;
UPDATE SPR_ZAPOLN_ELEM_SPEC SET ID_COLOR = -30 WHERE ID_ZAPOLN_ELEM = 1 AND ID_COLOR = 0;
/* Its glass is priced by the square metre of an area in square millimetres. */
UPDATE SPR_MAT SET KOEFF = 0.000001 WHERE ID_MAT = 201;
/* The sill is priced by the metre of a length in millimetres, in an order's
   accessory lines as in the accessory set. */
UPDATE SPR_MAT SET KOEFF = 0.001 WHERE ID_MAT = 801;
/* A sill laid on a window in the editor takes its line whatever the
   accessory's parameters say (the tests' line asks for a mosquito net). */
DELETE FROM SPR_RSH_PARAM_PRIM WHERE ID_SYS = 0 AND VID = 6 AND ID_OBJ_ZAG = 1;

/* Every net of the editor's list is made as the window net is: cloth by
   area, a frame along the perimeter and four corners (the tests' standard
   net takes nothing on an opening of a square metre, and their cat-proof one
   has no lines); and a net puts its cloth on whatever the product's
   parameters say (the tests' cloth asks for "Москитная сетка", which a new
   window has as "Нет"). */
DELETE FROM SPR_RSH_PARAM_PRIM WHERE ID_SYS = 0 AND VID = 7;
DELETE FROM SPR_MOSK_CNT WHERE ID_MOSK IN (1, 2);
INSERT INTO SPR_MOSK_CNT (ID_MOSK, ID_MOSK_STR, ID_MAT, ID_COLOR, NORMA, W, VID_RASH, SQRT_MIN, SQRT_MAX, KOEFF, IS_STEP, DELTA_STEP, STEP_W, STEP_H)
  SELECT N.ID_MOSK, C.ID_MOSK_STR, C.ID_MAT, C.ID_COLOR, C.NORMA, C.W, C.VID_RASH, C.SQRT_MIN, C.SQRT_MAX, C.KOEFF, C.IS_STEP, C.DELTA_STEP, C.STEP_W, C.STEP_H
  FROM SPR_MOSK_CNT C CROSS JOIN SPR_MOSK_ZAG N WHERE C.ID_MOSK = 3 AND N.ID_MOSK IN (1, 2);

/* A value for every parameter the system's settings test: the opening side
   has none in the tests' reference data, and a new window would start with
   it empty. */
INSERT INTO SPR_PR_SYS_PARAMS (ID_SYS, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (1, 3, 1, 11);

/* The profiles' thickness ("Толщина профиля, мм"), the depth the editor's 3D
   view gives the bars; the tests' reference data keeps the bar length there. */
UPDATE SPR_MAT SET L = 60 WHERE ID_MAT IN (101, 102, 103);
UPDATE SPR_MAT SET L = 20 WHERE ID_MAT = 104;
UPDATE SPR_MAT SET L = 24 WHERE ID_MAT = 105;

/* Each material of the tests' reference data under the type its name says
   (the tests keep arbitrary ones): the materials book shows and filters by
   it, and the material's window opens the pages of its type. */
UPDATE SPR_MAT SET TIP_MAT = 1 WHERE ID_MAT = 703;
UPDATE SPR_MAT SET TIP_MAT = 2 WHERE ID_MAT = 401;
UPDATE SPR_MAT SET TIP_MAT = 3 WHERE ID_MAT IN (201, 203, 701, 801);
UPDATE SPR_MAT SET TIP_MAT = 5 WHERE ID_MAT IN (202, 402, 704);
UPDATE SPR_MAT SET TIP_MAT = 6 WHERE ID_MAT IN (601, 902);
UPDATE SPR_MAT SET TIP_MAT = 7 WHERE ID_MAT IN (301, 302);
UPDATE SPR_MAT SET TIP_MAT = 8 WHERE ID_MAT = 903;

/* Prices of the laminated colours, on one side or both (the sash and the
   impost take every colour the frame takes, so a laminated window is
   laminated all through), and the seals' group with its factor. */
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (102, 1, 2, 13);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (102, 1, 3, 16);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (103, 1, 2, 11);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (103, 1, 3, 13);
INSERT INTO SPR_MAT_GROUP (ID_GROUP, ID_UPPER, NAME, PRC_UNIT) VALUES (4, 0, 'Уплотнители', 1.3);

/* The rouble is the base currency; every currency has a rate from the start. */
UPDATE OR INSERT INTO SPR_CONST (NAME, VID_VALUE, I_VALUE, FULL_NAME) VALUES ('VAL_BASE', 'I', 1, 'Базовая валюта')
  MATCHING (NAME);
DELETE FROM SPR_VAL_KURS WHERE ID_VAL = 3;
INSERT INTO SPR_VAL_KURS (ID_VAL, FDATE, KURS) VALUES (3, '2020-01-01', 90);
INSERT INTO SPR_VAL_KURS (ID_VAL, FDATE, KURS) VALUES (2, '2020-01-01', 100);

/* The right-hand variant of the tilt-and-turn fittings beside the left one:
   the same lines, the side parameter "Правая", and its sides mirrored (the
   left one's side 2 is its side 4 and the other way round), so that it turns
   on the other upright and, like the left one, takes its handle on the
   upright across from its hinges. */
INSERT INTO RSH_SPR_TIP_FURN_VAR (ID_TIP_FURN, ID_VAR, NAME, ID_TIP, CNT_STOR, STOR_RUCH, IS_SLIDING, IS_LEFT_RIGHT, ID_PARAM_NAME_SIDE, ID_PARAM_VALUE_LEFT, W_MIN, W_MAX, H_MIN, H_MAX)
  VALUES (1, 2, 'Правая', 1, 4, 2, 'F', 'T', 1, 12, 400, 1200, 500, 2000);
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE)
  SELECT 1, 2, CASE N_STOR WHEN 2 THEN 4 WHEN 4 THEN 2 ELSE N_STOR END, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE
  FROM RSH_SPR_TIP_FURN_ELEM WHERE ID_FURN = 1 AND ID_VAR = 1;
INSERT INTO RSH_STR_FURNS (ID_FURN, ID_FURN_VAR, IDX, ID_GROUP, ID_UPPER, GROUP_NAME, ID_ELEM, L_MIN, L_MAX, KOL, ID_MAT, ID_COLOR, VID_RSH)
  SELECT 1, 2, IDX, ID_GROUP, ID_UPPER, GROUP_NAME, CASE ID_ELEM WHEN 2 THEN 4 WHEN 4 THEN 2 ELSE ID_ELEM END, L_MIN, L_MAX, KOL, ID_MAT, ID_COLOR, VID_RSH
  FROM RSH_STR_FURNS WHERE ID_FURN = 1 AND ID_FURN_VAR = 1;
INSERT INTO RSH_STR_FURNS_ELEMS (ID_FURN, ID_FURN_VAR, IDX, ID, ID_MAT, ID_COLOR, KOL)
  SELECT 1, 2, IDX, ID, ID_MAT, ID_COLOR, KOL FROM RSH_STR_FURNS_ELEMS WHERE ID_FURN = 1 AND ID_FURN_VAR = 1;
INSERT INTO RSH_STR_FURNS_PRIM (ID_FURN, ID_FURN_VAR, IDX, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX)
  SELECT 1, 2, IDX, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX FROM RSH_STR_FURNS_PRIM WHERE ID_FURN = 1 AND ID_FURN_VAR = 1;
INSERT INTO RSH_STR_FURNS_KOMPL (ID_FURN, ID_FURN_VAR, IDX, ID, ID_KOMPL, KOL)
  SELECT 1, 2, IDX, ID, ID_KOMPL, KOL FROM RSH_STR_FURNS_KOMPL WHERE ID_FURN = 1 AND ID_FURN_VAR = 1;
INSERT INTO RSH_STR_FURNS_PARAMS (ID_FURN, ID_FURN_VAR, IDX, ID, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (1, 2, 1, 1, 1, 12);
INSERT INTO SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) VALUES (1, 1, 2, 2);

/* Glazing bars that fit the system's glass units: a bar profile of its own
   (18 mm wide, 8 mm deep, priced by the metre) for the glazing-bar system's
   profile, its bar line and its node and edge settings, the system's
   default horizontal and vertical bar, and a spacer frame of 16 mm (the
   thickest of "4-16-4") enough for it. */
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, TYPEL, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, DUBLE_RASKR, ID_VAL, MASSA, H_PROF, L, W)
  VALUES (106, 'SP18', 'Шпрос 18', 1, 1, 1, 'м', 0.001, 1, 1, 1, 0.2, 18, 8, 18);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (106, 1, 1, 150);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (106, 1, 2, 180);
UPDATE SPR_PR_SYS_PROFILS SET ID_MAT = 106 WHERE ID_SYS = 2;
UPDATE SPR_SYSPROFILS_SPEC SET ID_MAT = 106 WHERE ID_SYS = 2 AND ID_MAT = 101;
UPDATE SPR_RSH_SOED_CNT SET ID_MAT = 106 WHERE ID_SYS = 2 AND ID_MAT = 101;
UPDATE SPR_PR_SYS SET RSKL_MIN_W = 16, ID_RAMA1 = 106, ID_RAMA2 = 106 WHERE ID_SYS = 2;

/* An impost that ends on another impost (a pane divided again across the
   first division), joined like the impost on the frame: with its connector. */
INSERT INTO SPR_RSH_SOED_ZAG (ID_SYS, ID_SOED, IS_ACT, TIP, IDX, NAME, DELTA_W_DEFAULT, W_MIN, W_MAX, ALP_MIN, ALP_MAX, CNT_ELEM_MIN, CNT_ELEM_MAX)
  VALUES (1, 6, 'T', 14, 6, 'Импост в импост', 0, 0, 0, 0, 360, 0, 0);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (1, 6, 1, 1, 103, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (1, 6, 2, 2, 103, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_SPEC (ID_SYS, ID_SOED, ID_OPER, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, UGOL) VALUES (1, 6, 1, 601, 1, 0, 1, 0, 1, 0);

/* A bar bent into an arch (the inspector's "Высота дуги") is the same
   profile with the same lines as a straight one, of any radius. */
UPDATE SPR_PR_SYS_PROFILS SET R_MAX = 100000 WHERE ID_SYS = 1;
UPDATE SPR_SYSPROFILS_SPEC SET R_MAX = 100000 WHERE ID_SYS = 1;

/* Two frames set side by side or one above the other (a frame cut by a
   line) are coupled frame bar to frame bar, in one plane and without a gap. */
INSERT INTO SPR_RSH_PRIL_ZAG (ID_SYS, ID_PRIL, VID, IDX, NAME, DELTA_W, DELTA_H, IS_ONE_PL) VALUES (1, 3, 2, 3, 'Рама к раме', 0, 0, 'T');
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (1, 3, 1, 1, 101, 0);
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (1, 3, 2, 2, 101, 0);

/* A door system, "Дверь 70", in a group of its own: a door frame with an
   aluminium threshold at the bottom ("Рама низ"), a door leaf, an impost
   for a transom, the glass unit "4-16-4" with a bead, and door fittings
   (three hinges, a lock and a lever handle set) that hang the leaf on the
   side its opening parameter says. The profiles are priced in euros by the
   metre of a length in millimetres, the fittings in roubles by the piece. */
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, TYPEL, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, DUBLE_RASKR, ID_VAL, MASSA, H_PROF, L, W, ID_GROUP_COLOR)
  VALUES (111, 'DR70', 'Рама дверная 70', 1, 1, 1, 'м', 0.001, 1, 1, 2, 1.6, 70, 70, 70, 1);
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, TYPEL, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, DUBLE_RASKR, ID_VAL, MASSA, H_PROF, L, W, ID_GROUP_COLOR)
  VALUES (112, 'DS70', 'Створка дверная 70', 1, 2, 1, 'м', 0.001, 1, 1, 2, 1.9, 100, 70, 100, 1);
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, TYPEL, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, DUBLE_RASKR, ID_VAL, MASSA, H_PROF, L, W, NAPLAV, ID_GROUP_COLOR)
  VALUES (113, 'DI70', 'Импост дверной 70', 1, 3, 1, 'м', 0.001, 1, 1, 2, 1.8, 90, 70, 90, 8, 1);
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, TYPEL, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, DUBLE_RASKR, ID_VAL, MASSA, H_PROF, L, W, ID_GROUP_COLOR)
  VALUES (114, 'DP20', 'Порог алюминиевый 20', 1, 1, 1, 'м', 0.001, 1, 1, 2, 0.9, 70, 70, 70, 1);
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, ID_VAL, ID_GROUP_COLOR)
  VALUES (311, 'DP120', 'Петля дверная', 7, 3, 'шт', 1, 0, 1, 1);
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, ID_VAL, ID_GROUP_COLOR)
  VALUES (312, 'DZ35', 'Замок дверной', 7, 3, 'шт', 1, 0, 1, 1);
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, ID_VAL, ID_GROUP_COLOR)
  VALUES (313, 'DH1', 'Ручка дверная нажимная', 7, 3, 'шт', 1, 0, 1, 1);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (111, 1, 1, 14);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (111, 1, 2, 17);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (112, 1, 1, 18);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (112, 1, 2, 22);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (113, 1, 1, 15);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (113, 1, 2, 18);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (114, 1, 1, 28);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (114, 1, 2, 28);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (111, 1, 3, 20);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (112, 1, 3, 26);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (113, 1, 3, 21);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (114, 1, 3, 28);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (311, 1, 1, 1200);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (312, 1, 1, 3500);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (313, 1, 1, 1800);

INSERT INTO SPR_PR_SYS_GROUP (ID_GROUP, ID_UPPER, NAME) VALUES (2, 0, 'Двери');
INSERT INTO SPR_PR_SYS (ID_SYS, ID_GROUP, NAME, VID, IS_HIDE, ID_COLOR_GROUP, ID_COLOR, RSKL_MIN_W, RSKL_VID_BASA, ID_IMP, ID_RAMA1, ID_RAMA2, ID_RAMA3, ID_RAMA4, ID_STV1, ID_STV2, ID_STV3, ID_STV4, ID_ZAPOLN)
  VALUES (3, 2, 'Дверь 70', 0, 'F', 1, 1, 0, 0, 113, 114, 111, 111, 111, 112, 112, 112, 112, 1);
/* Its default parameters are the ones something of the door reads: the
   rebate seal's colour and whether the leaf gets a closer. The side a leaf
   opens to is chosen for each leaf with its fittings, and a leaf takes a
   mosquito net of its own in the editor. */
INSERT INTO SPR_PR_SYS_PARAMS (ID_SYS, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (3, 1, 2, 21);
INSERT INTO SPR_PR_SYS_PARAMS (ID_SYS, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (3, 2, 4, 42);

/* Its profiles of every length, each with itself (frame and leaf cut at
   45 degrees, impost and threshold square) and the PVC ones with their
   reinforcement 20 mm short. */
INSERT INTO SPR_PR_SYS_PROFILS (ID_SYS, ID_SYS_STR, IDX, NAME, ID_MAT, ID_COLOR, W_MIN, W_MAX, R_MIN, R_MAX, ALP_MIN, ALP_MAX) VALUES (3, 1, 1, 'Рама', 111, 0, 0, 6000, 0, 0, 0, 360);
INSERT INTO SPR_PR_SYS_PROFILS (ID_SYS, ID_SYS_STR, IDX, NAME, ID_MAT, ID_COLOR, W_MIN, W_MAX, R_MIN, R_MAX, ALP_MIN, ALP_MAX) VALUES (3, 2, 2, 'Створка', 112, 0, 0, 6000, 0, 0, 0, 360);
INSERT INTO SPR_PR_SYS_PROFILS (ID_SYS, ID_SYS_STR, IDX, NAME, ID_MAT, ID_COLOR, W_MIN, W_MAX, R_MIN, R_MAX, ALP_MIN, ALP_MAX) VALUES (3, 3, 3, 'Импост', 113, 0, 0, 6000, 0, 0, 0, 360);
INSERT INTO SPR_PR_SYS_PROFILS (ID_SYS, ID_SYS_STR, IDX, NAME, ID_MAT, ID_COLOR, W_MIN, W_MAX, R_MIN, R_MAX, ALP_MIN, ALP_MAX) VALUES (3, 4, 4, 'Порог', 114, 0, 0, 6000, 0, 0, 0, 360);
INSERT INTO SPR_SYSPROFILS_SPEC (ID_SYS, ID_SYS_STR, ID_OPER, ID_MAT, ID_COLOR, ID_COLOR_PROF, KOL, VID_RSH, RAZMER, KOEFF, STEP_ROUND, R_MIN, R_MAX, UGOL, ALP_MIN, ALP_MAX)
  VALUES (3, 1, 1, 111, -30, 0, 1, 1, 0, 1, 0, 0, 0, 45, 0, 360);
INSERT INTO SPR_SYSPROFILS_SPEC (ID_SYS, ID_SYS_STR, ID_OPER, ID_MAT, ID_COLOR, ID_COLOR_PROF, KOL, VID_RSH, RAZMER, KOEFF, STEP_ROUND, R_MIN, R_MAX, UGOL, ALP_MIN, ALP_MAX)
  VALUES (3, 1, 2, 401, 1, 0, 1, 1, -20, 1, 0, 0, 0, 0, 0, 360);
INSERT INTO SPR_SYSPROFILS_SPEC (ID_SYS, ID_SYS_STR, ID_OPER, ID_MAT, ID_COLOR, ID_COLOR_PROF, KOL, VID_RSH, RAZMER, KOEFF, STEP_ROUND, R_MIN, R_MAX, UGOL, ALP_MIN, ALP_MAX)
  VALUES (3, 2, 1, 112, -30, 0, 1, 1, 0, 1, 0, 0, 0, 45, 0, 360);
INSERT INTO SPR_SYSPROFILS_SPEC (ID_SYS, ID_SYS_STR, ID_OPER, ID_MAT, ID_COLOR, ID_COLOR_PROF, KOL, VID_RSH, RAZMER, KOEFF, STEP_ROUND, R_MIN, R_MAX, UGOL, ALP_MIN, ALP_MAX)
  VALUES (3, 2, 2, 401, 1, 0, 1, 1, -20, 1, 0, 0, 0, 0, 0, 360);
INSERT INTO SPR_SYSPROFILS_SPEC (ID_SYS, ID_SYS_STR, ID_OPER, ID_MAT, ID_COLOR, ID_COLOR_PROF, KOL, VID_RSH, RAZMER, KOEFF, STEP_ROUND, R_MIN, R_MAX, UGOL, ALP_MIN, ALP_MAX)
  VALUES (3, 3, 1, 113, -30, 0, 1, 1, 0, 1, 0, 0, 0, 90, 0, 360);
INSERT INTO SPR_SYSPROFILS_SPEC (ID_SYS, ID_SYS_STR, ID_OPER, ID_MAT, ID_COLOR, ID_COLOR_PROF, KOL, VID_RSH, RAZMER, KOEFF, STEP_ROUND, R_MIN, R_MAX, UGOL, ALP_MIN, ALP_MAX)
  VALUES (3, 3, 2, 401, 1, 0, 1, 1, -20, 1, 0, 0, 0, 0, 0, 360);
INSERT INTO SPR_SYSPROFILS_SPEC (ID_SYS, ID_SYS_STR, ID_OPER, ID_MAT, ID_COLOR, ID_COLOR_PROF, KOL, VID_RSH, RAZMER, KOEFF, STEP_ROUND, R_MIN, R_MAX, UGOL, ALP_MIN, ALP_MAX)
  VALUES (3, 4, 1, 114, 1, 0, 1, 1, 0, 1, 0, 0, 0, 90, 0, 360);

/* A panel for the door leaf below its rail: "Сэндвич 24", one sheet layer
   as thick as the glass unit, priced by the square metre of its area in
   square millimetres and coloured like the glass. */
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, TYPEL, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, ID_VAL, MASSA, L, ID_GROUP_COLOR)
  VALUES (204, 'SP24', 'Панель сэндвич 24', 3, 4, 2, 'м2', 0.000001, 2, 1, 8, 24, 1);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (204, 1, 1, 2500);
INSERT INTO SPR_ZAPOLN_ZAG (ID_ZAPOLN, NAME) VALUES (3, 'Сэндвич 24');
INSERT INTO SPR_ZAPOLN_CNT (ID_ZAPOLN, ID_STR, ID_MAT, ID_COLOR, VID) VALUES (3, 1, 204, 1, 1);
INSERT INTO SPR_ZAPOLN_ELEM (ID_ZAPOLN_ELEM, ID_MAT, ID_COLOR, NAME, VID, W_MIN, W_MAX) VALUES (4, 204, 0, 'Сэндвич 24', 1, 0, 3000);
INSERT INTO SPR_ZAPOLN_ELEM_SPEC (ID_ZAPOLN_ELEM, ID_STR, ID_MAT, ID_COLOR, KOL, VID_RSH, RAZMER, KOEFF, STEP_ROUND, SQRT_MIN, SQRT_MAX)
  VALUES (4, 1, 204, -30, 1, 2, 0, 1, 0, 0, 6);

/* Joints: frame and leaf corners welded with a corner piece on the frame,
   the threshold screwed between the jambs with a connector, the impost on
   the frame, on the leaf (a rail) or on another impost with its connector.
   A butt joint cuts its first bar (12) or its second (13): the frame's bars
   run round, so the threshold comes first at one bottom corner and second
   at the other, and each corner has the header that cuts the threshold,
   not the jamb. */
INSERT INTO SPR_RSH_SOED_ZAG (ID_SYS, ID_SOED, IS_ACT, TIP, IDX, NAME, DELTA_W_DEFAULT, W_MIN, W_MAX, ALP_MIN, ALP_MAX, CNT_ELEM_MIN, CNT_ELEM_MAX)
  VALUES (3, 1, 'T', 11, 1, 'Сварка рамы', 0, 0, 200, 0, 360, 0, 0);
INSERT INTO SPR_RSH_SOED_ZAG (ID_SYS, ID_SOED, IS_ACT, TIP, IDX, NAME, DELTA_W_DEFAULT, W_MIN, W_MAX, ALP_MIN, ALP_MAX, CNT_ELEM_MIN, CNT_ELEM_MAX)
  VALUES (3, 2, 'T', 11, 2, 'Сварка створки', 0, 0, 200, 0, 360, 0, 0);
INSERT INTO SPR_RSH_SOED_ZAG (ID_SYS, ID_SOED, IS_ACT, TIP, IDX, NAME, DELTA_W_DEFAULT, W_MIN, W_MAX, ALP_MIN, ALP_MAX, CNT_ELEM_MIN, CNT_ELEM_MAX)
  VALUES (3, 3, 'T', 12, 3, 'Порог к раме', 0, 0, 0, 0, 360, 0, 0);
INSERT INTO SPR_RSH_SOED_ZAG (ID_SYS, ID_SOED, IS_ACT, TIP, IDX, NAME, DELTA_W_DEFAULT, W_MIN, W_MAX, ALP_MIN, ALP_MAX, CNT_ELEM_MIN, CNT_ELEM_MAX)
  VALUES (3, 4, 'T', 14, 4, 'Импост в раму', 0, 0, 0, 0, 360, 0, 0);
INSERT INTO SPR_RSH_SOED_ZAG (ID_SYS, ID_SOED, IS_ACT, TIP, IDX, NAME, DELTA_W_DEFAULT, W_MIN, W_MAX, ALP_MIN, ALP_MAX, CNT_ELEM_MIN, CNT_ELEM_MAX)
  VALUES (3, 5, 'T', 14, 5, 'Импост в импост', 0, 0, 0, 0, 360, 0, 0);
INSERT INTO SPR_RSH_SOED_ZAG (ID_SYS, ID_SOED, IS_ACT, TIP, IDX, NAME, DELTA_W_DEFAULT, W_MIN, W_MAX, ALP_MIN, ALP_MAX, CNT_ELEM_MIN, CNT_ELEM_MAX)
  VALUES (3, 6, 'T', 13, 6, 'Рама на порог', 0, 0, 0, 0, 360, 0, 0);
INSERT INTO SPR_RSH_SOED_ZAG (ID_SYS, ID_SOED, IS_ACT, TIP, IDX, NAME, DELTA_W_DEFAULT, W_MIN, W_MAX, ALP_MIN, ALP_MAX, CNT_ELEM_MIN, CNT_ELEM_MAX)
  VALUES (3, 7, 'T', 14, 7, 'Импост в створку', 0, 0, 0, 0, 360, 0, 0);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 1, 1, 1, 111, 0, 0, 'F', 45);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 1, 2, 2, 111, 0, 0, 'F', 45);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 2, 1, 1, 112, 0, 0, 'F', 45);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 2, 2, 2, 112, 0, 0, 'F', 45);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 3, 1, 1, 114, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 3, 2, 2, 111, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 6, 1, 1, 111, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 6, 2, 2, 114, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 7, 1, 1, 113, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 7, 2, 2, 112, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 4, 1, 1, 113, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 4, 2, 2, 111, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 4, 3, 2, 114, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 5, 1, 1, 113, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, IDX_ART, ID_MAT, ID_COLOR, DELTA_W, IS_VERT, UGOL) VALUES (3, 5, 2, 2, 113, 0, 0, 'F', 90);
INSERT INTO SPR_RSH_SOED_SPEC (ID_SYS, ID_SOED, ID_OPER, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, UGOL) VALUES (3, 1, 1, 402, 1, 0, 1, 0, 1, 0);
INSERT INTO SPR_RSH_SOED_SPEC (ID_SYS, ID_SOED, ID_OPER, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, UGOL) VALUES (3, 3, 1, 601, 1, 0, 1, 0, 1, 0);
INSERT INTO SPR_RSH_SOED_SPEC (ID_SYS, ID_SOED, ID_OPER, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, UGOL) VALUES (3, 4, 1, 601, 1, 0, 1, 0, 1, 0);
INSERT INTO SPR_RSH_SOED_SPEC (ID_SYS, ID_SOED, ID_OPER, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, UGOL) VALUES (3, 5, 1, 601, 1, 0, 1, 0, 1, 0);
INSERT INTO SPR_RSH_SOED_SPEC (ID_SYS, ID_SOED, ID_OPER, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, UGOL) VALUES (3, 6, 1, 601, 1, 0, 1, 0, 1, 0);
INSERT INTO SPR_RSH_SOED_SPEC (ID_SYS, ID_SOED, ID_OPER, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, UGOL) VALUES (3, 7, 1, 601, 1, 0, 1, 0, 1, 0);

/* Glazing of 24 mm units into frame, leaf and impost with a bead along
   every edge, and the leaf against frame, threshold or impost with 8 mm of
   overlap and the rebate seal. */
INSERT INTO SPR_RSH_ZAPOLN_ZAG (ID_SYS, ID_SOED_ZAPOLN, IDX, NAME, RAZMER, UGOL_MIN, UGOL_MAX, RADIUS_MIN, RADIUS_MAX, W_MIN, W_MAX) VALUES (3, 1, 1, 'Стеклопакет 24 со штапиком', 14, 0, 360, 0, 0, 20, 32);
INSERT INTO SPR_RSH_ZAPOLN_ELEM (ID_SYS, ID_SOED_ZAPOLN, ID_STR, ID_MAT, ID_COLOR) VALUES (3, 1, 1, 111, 0);
INSERT INTO SPR_RSH_ZAPOLN_ELEM (ID_SYS, ID_SOED_ZAPOLN, ID_STR, ID_MAT, ID_COLOR) VALUES (3, 1, 2, 112, 0);
INSERT INTO SPR_RSH_ZAPOLN_ELEM (ID_SYS, ID_SOED_ZAPOLN, ID_STR, ID_MAT, ID_COLOR) VALUES (3, 1, 3, 113, 0);
INSERT INTO SPR_RSH_ZAPOLN_ELEM (ID_SYS, ID_SOED_ZAPOLN, ID_STR, ID_MAT, ID_COLOR) VALUES (3, 1, 4, 114, 0);
INSERT INTO SPR_RSH_ZAPOLN_SPEC (ID_SYS, ID_SOED_ZAPOLN, ID_STR, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, DELTA_STEP, UGOL, ALP_MIN, ALP_MAX, ID_MAT_PROF)
  VALUES (3, 1, 1, 105, 1, 1, 1, 0, 1, 0, 45, 0, 360, 0);
/* Two door frames side by side (a frame cut in two) meet flush: the
   leaf's header lists the frame on both sides, so this one comes first. */
INSERT INTO SPR_RSH_PRIL_ZAG (ID_SYS, ID_PRIL, VID, IDX, NAME, DELTA_W, DELTA_H, IS_ONE_PL) VALUES (3, 2, 2, 1, 'Рама к раме', 0, 0, 'T');
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 2, 1, 1, 111, 0);
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 2, 2, 2, 111, 0);
INSERT INTO SPR_RSH_PRIL_ZAG (ID_SYS, ID_PRIL, VID, IDX, NAME, DELTA_W, DELTA_H, IS_ONE_PL) VALUES (3, 1, 1, 2, 'Створка в раму, порог и импост', 8, 8, 'F');
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 1, 1, 1, 111, 0);
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 1, 2, 1, 113, 0);
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 1, 3, 1, 114, 0);
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 1, 4, 2, 112, 0);
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 1, 5, 1, 112, 0);
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 1, 6, 2, 111, 0);
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 1, 7, 2, 113, 0);
INSERT INTO SPR_RSH_PRIL_MAT (ID_SYS, ID_PRIL, ID, VID, ID_MAT, ID_COLOR) VALUES (3, 1, 8, 2, 114, 0);
INSERT INTO SPR_RSH_PRIL_CNT (ID_SYS, ID_PRIL, ID_STR, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, UGOL) VALUES (3, 1, 1, 502, 1, 1, 1, 0, 1, 0);
/* The door's product parameter "Цвет уплотнителя" (black by default, as
   for the windows) chooses the rebate seal: the black one or a grey one. */
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, ID_VAL)
  VALUES (503, 'U2G', 'Уплотнитель притвора серый', 4, 1, 'м', 0.001, 1, 1);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (503, 1, 1, 25);
INSERT INTO SPR_RSH_PRIL_CNT (ID_SYS, ID_PRIL, ID_STR, ID_MAT, ID_COLOR, VID_RASH, KOL, RAZMER, KOEFF, UGOL) VALUES (3, 1, 2, 503, 1, 1, 1, 0, 1, 0);
INSERT INTO SPR_RSH_PARAM_PRIM (ID_SYS, VID, ID_OBJ_ZAG, ID_OBJ_CNT, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (3, 2, 1, 1, 1, 2, 21);
INSERT INTO SPR_RSH_PARAM_PRIM (ID_SYS, VID, ID_OBJ_ZAG, ID_OBJ_CNT, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (3, 2, 1, 2, 1, 2, 22);

/* Mounting as for the windows: foam at 0.4 of a can a metre of frame, or
   the standard mounting with work by the square metre. */
INSERT INTO SPR_RSH_SYS_MONT (ID_SYS, ID_MONT, IDX, NAME) VALUES (3, 1, 1, 'Монтаж на пену');
INSERT INTO SPR_RSH_SYS_MONT (ID_SYS, ID_MONT, IDX, NAME) VALUES (3, 2, 2, 'Монтаж стандарт');
INSERT INTO SPR_RSH_SYS_MONT_SPEC (ID_SYS, ID_MONT, ID_STR, PRIM_ID_MAT, PRIM_ID_COLOR, ID_MAT, ID_COLOR, VID_PRIM, KOL, VID_RSH, RAZMER, KOEFF, DELTA_STEP, ALP_MIN, ALP_MAX)
  VALUES (3, 1, 1, 111, 0, 902, 1, 1, 1, 1, 0, 0.0004, 0, 0, 360);
INSERT INTO SPR_RSH_SYS_MONT_SPEC (ID_SYS, ID_MONT, ID_STR, PRIM_ID_MAT, PRIM_ID_COLOR, ID_MAT, ID_COLOR, VID_PRIM, KOL, VID_RSH, RAZMER, KOEFF, DELTA_STEP, ALP_MIN, ALP_MAX)
  VALUES (3, 2, 1, 111, 0, 902, 1, 0, 1, 1, 0, 0.0004, 1, 0, 360);
INSERT INTO SPR_RSH_SYS_MONT_SPEC (ID_SYS, ID_MONT, ID_STR, PRIM_ID_MAT, PRIM_ID_COLOR, ID_MAT, ID_COLOR, VID_PRIM, KOL, VID_RSH, RAZMER, KOEFF, DELTA_STEP, ALP_MIN, ALP_MAX)
  VALUES (3, 2, 2, 0, 0, 903, 1, 0, 1, 2, 0, 0.000001, 0, 0, 360);

/* The door fittings: one variant for both hands, mirrored by "Сторона
   открывания" ("Левая" hangs the leaf on the other jamb); the leaf a door
   is (400 to 1200 mm wide, 1400 to 2400 mm high between its overlaps);
   three hinges on the hinge jamb, the lock and the handle set on the other
   one. */
INSERT INTO RSH_SPR_TIP_FURN (ID_TIP_FURN, NAME) VALUES (2, 'Дверная');
INSERT INTO RSH_SPR_TIP_FURN_VAR (ID_TIP_FURN, ID_VAR, NAME, ID_TIP, CNT_STOR, STOR_RUCH, IS_SLIDING, IS_LEFT_RIGHT, ID_PARAM_NAME_SIDE, ID_PARAM_VALUE_LEFT, W_MIN, W_MAX, H_MIN, H_MAX)
  VALUES (2, 1, 'Распашная', 1, 4, 2, 'F', 'T', 1, 11, 400, 1300, 1400, 2500);
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 1, 1, 400, 1200, 90, 90, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 1, 2, 1400, 2400, 90, 90, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 1, 3, 400, 1200, 90, 90, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 1, 4, 1400, 2400, 90, 90, 0, 0, 'T');
INSERT INTO RSH_STR_FURNS (ID_FURN, ID_FURN_VAR, IDX, ID_GROUP, ID_UPPER, GROUP_NAME, ID_ELEM, L_MIN, L_MAX, KOL, ID_MAT, ID_COLOR, VID_RSH)
  VALUES (2, 1, 1, 1, 0, 'Петли', 4, 0, 0, 3, 311, 1, 1);
INSERT INTO RSH_STR_FURNS (ID_FURN, ID_FURN_VAR, IDX, ID_GROUP, ID_UPPER, GROUP_NAME, ID_ELEM, L_MIN, L_MAX, KOL, ID_MAT, ID_COLOR, VID_RSH)
  VALUES (2, 1, 2, 2, 0, 'Замок', 2, 0, 0, 1, 312, 1, 1);
INSERT INTO RSH_STR_FURNS (ID_FURN, ID_FURN_VAR, IDX, ID_GROUP, ID_UPPER, GROUP_NAME, ID_ELEM, L_MIN, L_MAX, KOL, ID_MAT, ID_COLOR, VID_RSH)
  VALUES (2, 1, 3, 3, 0, 'Ручка', 2, 0, 0, 1, 313, 1, 1);
/* A door closer on the leaf's top bar, when the leaf's fittings parameter
   "Доводчик" says "Да" ("Нет" by default). */
INSERT INTO RSH_PARAM_NAME (ID_PARAM_NAME, NAME, IS_HIDE) VALUES (4, 'Доводчик', 'F');
INSERT INTO RSH_PARAM_VALUE (ID_PARAM_VALUE, ID_PARAM_NAME, FVALUE) VALUES (41, 4, 'Да');
INSERT INTO RSH_PARAM_VALUE (ID_PARAM_VALUE, ID_PARAM_NAME, FVALUE) VALUES (42, 4, 'Нет');
INSERT INTO SPR_MAT (ID_MAT, ART, NAME, TIP_MAT, ID_GROUP, UNIT, KOEFF, TIP_RAZMER, ID_VAL, ID_GROUP_COLOR)
  VALUES (314, 'DC80', 'Доводчик дверной', 7, 3, 'шт', 1, 0, 1, 1);
INSERT INTO SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) VALUES (314, 1, 1, 4200);
INSERT INTO RSH_STR_FURNS (ID_FURN, ID_FURN_VAR, IDX, ID_GROUP, ID_UPPER, GROUP_NAME, ID_ELEM, L_MIN, L_MAX, KOL, ID_MAT, ID_COLOR, VID_RSH)
  VALUES (2, 1, 4, 4, 0, 'Доводчик', 3, 0, 0, 1, 314, 1, 1);
INSERT INTO RSH_STR_FURNS_PARAMS (ID_FURN, ID_FURN_VAR, IDX, ID, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (2, 1, 4, 1, 4, 41);
INSERT INTO SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) VALUES (3, 2, 1, 1);
/* A window sash beside the leaf (a side light through an impost, or a
   window frame coupled to the door frame) is made of the leaf profile,
   whose joints, glazing and adjacency the door system has, and takes the
   tilt-and-turn fittings of either hand. */
INSERT INTO SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) VALUES (3, 1, 1, 2);
INSERT INTO SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) VALUES (3, 1, 2, 3);

/* Every priced material belongs to the colour group its prices are kept
   under ("Профильные цвета"): the materials book shows it, and the database
   check keeps a material's price rows only under its own colour group. */
UPDATE SPR_MAT SET ID_GROUP_COLOR = 1 WHERE ID_MAT IN (SELECT ID_MAT FROM SPR_MAT_ZENA WHERE ID_GROUP_COLOR = 1);

/* Kinds of payment, statuses and a crew, for the order's side pages. */
INSERT INTO SPR_TIP_PLAT (ID_TIP_PLAT, NAME) VALUES (1, 'Наличные');
INSERT INTO SPR_TIP_PLAT (ID_TIP_PLAT, NAME) VALUES (2, 'Безналичный расчет');
/* The unit of the quantities the rows of a material come in, which the
   detail grids and the element dialog show. A material priced by the metre
   or the square metre whose coefficient turns millimetres into its price
   unit has rows in millimetres or square millimetres; one with the
   coefficient 1 has rows in its price unit already (the net's cloth and
   the mounting work come in square metres, the foam in cans). The tests'
   reference data keeps pieces for the frame profile, a seal priced by the
   metre without a coefficient, a corner piece priced by the metre and
   half a millimetre of reinforcement at the hinges: here the seal's rows
   are millimetres, the corner piece is a piece and the reinforcement half
   a metre. */
UPDATE SPR_MAT SET KOEFF = 0.001 WHERE ID_MAT = 501;
UPDATE SPR_MAT SET UNIT = 'шт', TIP_RAZMER = 0 WHERE ID_MAT = 402;
UPDATE RSH_STR_FURNS_ELEMS SET KOL = 500 WHERE ID_MAT = 401 AND KOL = 0.5;
UPDATE SPR_MAT SET UNIT2 = CASE WHEN KOEFF = 1 THEN UNIT WHEN UNIT = 'м' AND KOEFF = 0.001 THEN 'мм'
  WHEN UNIT = 'м2' AND KOEFF = 0.000001 THEN 'мм2' ELSE UNIT2 END;

INSERT INTO SPR_STATUS (ID_STATUS, IDX, NAME, COLOR) VALUES (1, 1, 'Новый', 16777215);
INSERT INTO SPR_STATUS (ID_STATUS, IDX, NAME, COLOR) VALUES (2, 2, 'В производстве', 65535);
INSERT INTO SPR_BRIG (ID_BRIG, NAME, KOMMENT) VALUES (1, 'Бригада монтажников', '');

COMMIT;
