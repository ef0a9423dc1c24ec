-- Demo installation: the vendor's version markers and the application's own tablespace.
-- Every delivered unit carries a line with QUVO_VERSION and its version in quotes ('V' and five
-- more characters); the version check compares those lines with a version file. The package
-- body has no marker of its own: its only QUVO_VERSION line returns the header's constant.
-- Runs as SYS AS SYSDBA.
CREATE TABLESPACE ZELK_PR DATAFILE 'zelk_pr01.dbf' SIZE 20M;
--
-- The version of the stock procedures as a whole, for reports.
CREATE OR REPLACE PACKAGE ZELK.PCKVERZIJA IS
  QUVO_VERSION CONSTANT VARCHAR2(6) := 'V01.07';
  FUNCTION verzija RETURN VARCHAR2;
END;
/
CREATE OR REPLACE PACKAGE BODY ZELK.PCKVERZIJA IS
  FUNCTION verzija RETURN VARCHAR2 IS
  BEGIN
    return QUVO_VERSION;
  END;
END;
/
--
-- Recounts the stock of one warehouse from its moves.
CREATE OR REPLACE PROCEDURE ZELK.PRERACUNAJ_ZALOGO(p_warehouse IN NUMBER) IS
  -- QUVO_VERSION 'V02.03'
  v_moves NUMBER;
BEGIN
  SELECT COUNT(*) INTO v_moves FROM PORVIK.STOCK_MOVES WHERE WAREHOUSE_ID = p_warehouse;
END;
/
--
-- The place of the article checks of the next release; it carries its version marker already.
CREATE OR REPLACE TRIGGER ZELK.BTARTICLES_VER BEFORE INSERT OR UPDATE ON ZELK.ARTICLES FOR EACH ROW
DECLARE
  QUVO_VERSION CONSTANT VARCHAR2(6) := 'V01.02';
BEGIN
  NULL;
END;
/
