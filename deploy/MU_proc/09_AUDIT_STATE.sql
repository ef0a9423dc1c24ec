-- D when changes of the table are audited now, N otherwise.
CREATE OR REPLACE FUNCTION ZELK.AUDIT_STATE(p_table IN VARCHAR2) RETURN VARCHAR2 IS
BEGIN
  IF ZELK.PCKAUDITKLIENT.isAudited(p_table) THEN
    RETURN 'D';
  END IF;
  RETURN 'N';
END;
/
