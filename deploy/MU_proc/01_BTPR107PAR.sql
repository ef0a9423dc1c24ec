-- The installation's parameter rows: active unless told otherwise, each change records the
-- workstation it came from.
CREATE OR REPLACE TRIGGER ZELK.BTPR107PAR
  BEFORE INSERT OR UPDATE ON ZELK.PR107PAR
  FOR EACH ROW
BEGIN
  IF :NEW.STAT_107 IS NULL THEN
    :NEW.STAT_107 := '1';
  END IF;
  :NEW.WKSID107 := SUBSTR(SYS_CONTEXT('USERENV', 'TERMINAL'), 1, 50);
END;
/
