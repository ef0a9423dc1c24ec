-- Asks the installation's audit server to remove its audit rows older than p_days days.
CREATE OR REPLACE PROCEDURE ZELK.AUDIT_PURGE(p_days IN NUMBER) IS
BEGIN
  ZELK.PCKAUDITKLIENT.purgeAudit(p_days);
END;
/
