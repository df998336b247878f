/* Two tables in a master-detail pair for the dataset tests; a detail row
   with a negative value is refused by its trigger. */
CREATE EXCEPTION E_NEGATIVE 'negative value';
CREATE TABLE MASTER (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(50));
CREATE TABLE DETAIL (ID INTEGER NOT NULL, N INTEGER NOT NULL, V DOUBLE PRECISION, S NUMERIC(15,2),
  NOTE VARCHAR(20), CONSTRAINT PK_DETAIL PRIMARY KEY (ID, N));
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
end ^
SET TERM ; ^
COMMIT;
