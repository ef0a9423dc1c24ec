-- The client side of the installation's audit: requests to its server, the audited tables.
CREATE OR REPLACE PACKAGE ZELK.PCKAUDITKLIENT IS
  PROCEDURE SHUTDOWNAUDIT;
  PROCEDURE purgeAudit(p_days IN NUMBER);
  FUNCTION isAudited(p_table IN VARCHAR2) RETURN BOOLEAN;
END PCKAUDITKLIENT;
/
