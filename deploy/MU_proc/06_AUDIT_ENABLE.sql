-- Switches the audit of one table on (D) or off (N).
CREATE OR REPLACE PROCEDURE ZELK.AUDIT_ENABLE(p_table IN VARCHAR2, p_enabled IN VARCHAR2) IS
BEGIN
  UPDATE ZELK.AUDIT_PARAMS SET ENABLED = p_enabled WHERE TABLE_NAME = UPPER(p_table);
END;
/
