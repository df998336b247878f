/* A small creation script for the temporary database's own test. */
CREATE TABLE PROFILES (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30));
INSERT INTO PROFILES VALUES (1, 'Рама 60 мм');
