-- Demo installation: the vendor's schemas, the application role and the
-- application users. Runs as SYS AS SYSDBA on a fresh instance.
--
-- Passwords are never written here: the substitution variable "password" is filled by
-- quvo_localdb from QUVO_LOCALDB_PASSWORD (or the password it generated for the instance).
--
-- Main application schema: the usual logon of the tool. Installations give it DBA and
-- the dictionary; the tool's administration windows rely on both.
CREATE USER ZELK IDENTIFIED BY &password
  DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP;
GRANT CONNECT, RESOURCE, DBA TO ZELK;
GRANT SELECT ANY DICTIONARY, UNLIMITED TABLESPACE, CREATE JOB, CREATE DATABASE LINK,
  EXECUTE ANY PROCEDURE, SELECT ANY TABLE, INSERT ANY TABLE, UPDATE ANY TABLE,
  DELETE ANY TABLE TO ZELK;
--
-- Second application schema.
CREATE USER PORVIK IDENTIFIED BY &password
  DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP;
GRANT CONNECT, RESOURCE TO PORVIK;
GRANT SELECT ANY DICTIONARY, UNLIMITED TABLESPACE, CREATE SEQUENCE TO PORVIK;
--
-- Utility schema: the tool's own tables (script store, history, projects, jobs).
CREATE USER QUVO_UTIL IDENTIFIED BY &password
  DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP;
GRANT CONNECT, RESOURCE TO QUVO_UTIL;
GRANT SELECT ANY DICTIONARY, UNLIMITED TABLESPACE, CREATE JOB, SELECT ANY TABLE TO QUVO_UTIL;
--
-- Audit schema: one audit table per audited application table.
CREATE USER QUVO_AUDIT IDENTIFIED BY &password
  DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP;
GRANT CONNECT, RESOURCE, UNLIMITED TABLESPACE TO QUVO_AUDIT;
--
-- The application's user role: every application user holds it; the tool's grant window
-- grants to it by default.
CREATE ROLE ZDR;
GRANT CREATE SESSION TO ZDR;
-- The role every hosted installation's users share.
CREATE ROLE IGRUPA;
--
-- Application users for the logon check: both are rows of ZELK.REVU_USERS, only the
-- first is an application administrator and may log on with the tool.
CREATE USER DEMO_ADMIN IDENTIFIED BY &password
  DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP;
GRANT CREATE SESSION, ZDR TO DEMO_ADMIN;
GRANT SELECT ANY DICTIONARY TO DEMO_ADMIN;
CREATE USER DEMO_CLERK IDENTIFIED BY &password
  DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP;
GRANT CREATE SESSION, ZDR TO DEMO_CLERK;
