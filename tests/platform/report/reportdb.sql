/* The order tables of the report layer's own test: an order with its
   picture and lines. */
CREATE TABLE DOCS (ID_DOC INTEGER NOT NULL PRIMARY KEY, NUM VARCHAR(20), CUSTOMER VARCHAR(60),
  LOGO BLOB SUB_TYPE 0, PHOTO BLOB SUB_TYPE 0);
CREATE TABLE LINES (ID_DOC INTEGER NOT NULL, N INTEGER NOT NULL, NAME VARCHAR(60), GRP VARCHAR(10),
  QTY INTEGER, PRICE NUMERIC(15,2), SUMMA NUMERIC(15,2), PRIMARY KEY (ID_DOC, N));
INSERT INTO DOCS (ID_DOC, NUM, CUSTOMER) VALUES (17, '2026-17', 'Иванов и сыновья');
INSERT INTO DOCS (ID_DOC, NUM, CUSTOMER) VALUES (18, '2026-18', 'Другой');
INSERT INTO LINES VALUES (17, 1, 'Окно 1', 'A', 2, 10.25, 20.50);
INSERT INTO LINES VALUES (17, 2, 'Окно 2', 'A', 3, 20.50, 61.50);
INSERT INTO LINES VALUES (17, 3, 'Дверь «Ёлка»', 'B', 1, 30.75, 30.75);
INSERT INTO LINES VALUES (18, 1, 'Чужая строка', 'A', 1, 1, 1);
/* A generator that reports must not move. */
CREATE SEQUENCE GEN_VER;
SET TERM ^ ;
/* A selectable procedure that writes: reports may call it, and what it
   writes must not survive them. */
CREATE PROCEDURE WIPE_LINES RETURNS (N INTEGER) AS
BEGIN
  DELETE FROM LINES;
  N = 1;
  SUSPEND;
END^
SET TERM ; ^
