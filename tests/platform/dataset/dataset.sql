/* Two tables in a master-detail pair for the dataset tests; a detail row
   with a negative value is refused by its trigger. TYPED holds a column of
   each type the layer reads, each NULL in its own rows. */
CREATE EXCEPTION E_NEGATIVE 'negative value';
CREATE TABLE MASTER (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(50));
CREATE TABLE DETAIL (ID INTEGER NOT NULL, N INTEGER NOT NULL, V DOUBLE PRECISION, S NUMERIC(15,2),
  NOTE VARCHAR(20), CONSTRAINT PK_DETAIL PRIMARY KEY (ID, N));
CREATE TABLE TYPED (ID INTEGER NOT NULL PRIMARY KEY, SM SMALLINT, BI BIGINT, NU NUMERIC(15,2),
  DB DOUBLE PRECISION, FL FLOAT, DT DATE, TM TIME, TS TIMESTAMP, BO BOOLEAN, CH CHAR(4), VC VARCHAR(30),
  OC VARCHAR(8) CHARACTER SET OCTETS, TB BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY);
SET TERM ^ ;
CREATE TRIGGER DETAIL_BIU FOR DETAIL BEFORE INSERT OR UPDATE AS
begin
  if (new.v < 0) then exception e_negative;
end ^
EXECUTE BLOCK AS
declare variable i integer = 1;
begin
  while (i <= 250) do
  begin
    insert into master (id, name) values (:i, 'm' || :i);
    i = i + 1;
  end
  insert into detail (id, n, v) values (1, 1, 1.5);
  insert into detail (id, n, v) values (1, 2, 2.5);
  insert into detail (id, n, v) values (2, 1, 10);
  i = 1;
  while (i <= 150) do
  begin
    insert into typed (id, sm, bi, nu, db, fl, dt, tm, ts, bo, ch, vc, oc, tb, bb) values (:i,
      iif(mod(:i, 2) = 0, null, :i - 75),
      iif(mod(:i, 3) = 0, null, 9000000000 * :i),
      iif(mod(:i, 5) = 0, null, :i * 1.25),
      iif(mod(:i, 7) = 0, null, :i / 3.0e0),
      iif(mod(:i, 11) = 0, null, :i / 4.0e0),
      iif(mod(:i, 13) = 0, null, dateadd(:i day to date '2025-12-30')),
      iif(mod(:i, 17) = 0, null, dateadd(:i * 611 second to time '00:00:00')),
      iif(mod(:i, 19) = 0, null, dateadd(:i * 7919 second to timestamp '2026-03-28 20:00:00')),
      iif(mod(:i, 4) = 0, null, iif(mod(:i, 3) = 0, true, false)),
      iif(mod(:i, 6) = 0, null, 'ab'),
      iif(mod(:i, 9) = 0, null, iif(mod(:i, 10) = 0, '', 'Заказчик ' || mod(:i, 4))),
      iif(mod(:i, 8) = 0, null, x'00FF10'),
      iif(mod(:i, 10) = 0, null, 'текст ' || :i),
      iif(mod(:i, 12) = 0, null, x'0102'));
    i = i + 1;
  end
end ^
SET TERM ; ^
COMMIT;
