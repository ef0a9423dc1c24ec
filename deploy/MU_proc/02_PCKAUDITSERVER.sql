-- The installation's audit server: waits on its own pipe, trims the audit rows of its
-- user, ends on SHUTDOWN.
CREATE OR REPLACE PACKAGE ZELK.PCKAUDITSERVER IS
  c_owner CONSTANT VARCHAR2(30) := 'ZELK';
  c_pipe  CONSTANT VARCHAR2(60) := 'AUDIT$' || c_owner;
  PROCEDURE server;
END PCKAUDITSERVER;
/
