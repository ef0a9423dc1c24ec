-- Demo installation: database links. The cube load writes its history through
-- KELMAR to the data-warehouse server; in the demo the link leads back to this database,
-- whose ZELK.ZGODOVINA tables stand in for the warehouse's. Runs as SYS AS SYSDBA.
--
-- The link is public, so it must not connect as a user with more rights than the cube needs:
-- KELMAR_LINK may only log on, read and add run history, and update the runs (the cube
-- window's stop request and the load's progress), through synonyms of its own.
CREATE USER KELMAR_LINK IDENTIFIED BY &password
  DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP;
GRANT CREATE SESSION TO KELMAR_LINK;
GRANT SELECT, INSERT ON ZELK.ZGODOVINA TO KELMAR_LINK;
GRANT SELECT, INSERT, UPDATE ON ZELK.ZGODOVINA_LOG TO KELMAR_LINK;
CREATE SYNONYM KELMAR_LINK.ZGODOVINA FOR ZELK.ZGODOVINA;
CREATE SYNONYM KELMAR_LINK.ZGODOVINA_LOG FOR ZELK.ZGODOVINA_LOG;
--
CREATE PUBLIC DATABASE LINK KELMAR CONNECT TO KELMAR_LINK IDENTIFIED BY &password;
