-- Demo installation: auditing. The triggers AUDIT_<table> on audited ZELK tables write one
-- row per changed row into QUVO_AUDIT.AUD_<table> while the parameter Auditing is TRUE and
-- the table is enabled in ZELK.AUDIT_PARAMS. The audit server job (PCKAUDITSERVER.server)
-- keeps the audit tables trimmed and ends on SHUTDOWNAUDIT. Runs as SYS AS SYSDBA.
--
-- The client side: the session's audit user and the requests to the audit server.
CREATE OR REPLACE PACKAGE ZELK.PCKAUDITKLIENT IS
  c_pipe CONSTANT VARCHAR2(30) := 'AUDIT';
  -- Asks the running audit server to stop; ORA-20031 when the request cannot be sent.
  PROCEDURE SHUTDOWNAUDIT;
  -- Asks the audit server to remove audit rows older than p_days days now.
  PROCEDURE purgeAudit(p_days IN NUMBER);
  -- The database user recorded in the audit rows of this session (a hosted installation's
  -- user instead of the logon user); an empty value returns to the logon user.
  PROCEDURE setAuditUser(p_user IN VARCHAR2);
  FUNCTION getAuditUser RETURN VARCHAR2;
  -- Whether changes of the ZELK table p_table are to be audited now.
  FUNCTION isAudited(p_table IN VARCHAR2) RETURN BOOLEAN;
END PCKAUDITKLIENT;
/
CREATE OR REPLACE PACKAGE BODY ZELK.PCKAUDITKLIENT IS
  g_user VARCHAR2(128);

  PROCEDURE send(p_command IN VARCHAR2, p_days IN NUMBER) IS
  BEGIN
    DBMS_PIPE.RESET_BUFFER;
    DBMS_PIPE.PACK_MESSAGE(p_command);
    DBMS_PIPE.PACK_MESSAGE(p_days);
    IF DBMS_PIPE.SEND_MESSAGE(c_pipe, 10) <> 0 THEN
      RAISE_APPLICATION_ERROR(-20031, 'Audit server request pipe is not available');
    END IF;
  END;

  PROCEDURE SHUTDOWNAUDIT IS
  BEGIN
    send('SHUTDOWN', NULL);
  END;

  PROCEDURE purgeAudit(p_days IN NUMBER) IS
  BEGIN
    IF p_days IS NULL OR p_days < 0 THEN
      RAISE_APPLICATION_ERROR(-20032, 'purgeAudit: number of days missing');
    END IF;
    send('PURGE', p_days);
  END;

  PROCEDURE setAuditUser(p_user IN VARCHAR2) IS
  BEGIN
    g_user := UPPER(TRIM(p_user));
  END;

  FUNCTION getAuditUser RETURN VARCHAR2 IS
  BEGIN
    RETURN NVL(g_user, USER);
  END;

  FUNCTION isAudited(p_table IN VARCHAR2) RETURN BOOLEAN IS
    v_count NUMBER;
  BEGIN
    SELECT COUNT(*) INTO v_count
      FROM ZELK.PR107PAR p, ZELK.AUDIT_PARAMS a
     WHERE p.ATTR_007 = 'Auditing' AND p.STAT_107 = '1' AND UPPER(p.VAL1_107) = 'TRUE'
       AND a.TABLE_NAME = UPPER(p_table) AND a.ENABLED = 'D';
    RETURN v_count > 0;
  END;
END PCKAUDITKLIENT;
/
--
-- The audit job's body: waits on the pipe AUDIT; PURGE removes audit rows older than the
-- given days, SHUTDOWN ends the job. Every hour without requests it applies the parameter
-- AuditKeepDays, when that is set.
CREATE OR REPLACE PACKAGE ZELK.PCKAUDITSERVER IS
  PROCEDURE server;
END PCKAUDITSERVER;
/
CREATE OR REPLACE PACKAGE BODY ZELK.PCKAUDITSERVER IS
  c_idle_wait CONSTANT NUMBER := 3600;

  -- Audit tables come from AUDIT_PARAMS joined with the dictionary, so only names of real
  -- QUVO_AUDIT tables reach the statement.
  PROCEDURE purge(p_days IN NUMBER) IS
  BEGIN
    FOR t IN (SELECT d.TABLE_NAME FROM ZELK.AUDIT_PARAMS a, ALL_TABLES d
               WHERE d.OWNER = 'QUVO_AUDIT' AND d.TABLE_NAME = a.AUDIT_TABLE AND a.DBLINK_N IS NULL) LOOP
      EXECUTE IMMEDIATE 'DELETE FROM QUVO_AUDIT."' || t.TABLE_NAME || '" WHERE AUD_DATE < SYSDATE - :days'
        USING p_days;
    END LOOP;
    COMMIT;
  END;

  FUNCTION keepDays RETURN NUMBER IS
    v_value VARCHAR2(2000);
  BEGIN
    SELECT MAX(VAL1_107) INTO v_value FROM ZELK.PR107PAR WHERE ATTR_007 = 'AuditKeepDays' AND STAT_107 = '1';
    RETURN TO_NUMBER(v_value);
  EXCEPTION
    WHEN VALUE_ERROR OR INVALID_NUMBER THEN
      RETURN NULL;
  END;

  PROCEDURE server IS
    v_status  INTEGER;
    v_command VARCHAR2(30);
    v_days    NUMBER;
  BEGIN
    -- A shutdown sent while no server ran must not end this one at once.
    DBMS_PIPE.PURGE(ZELK.PCKAUDITKLIENT.c_pipe);
    -- Set once the old requests are gone: whoever sees it knows that new requests are heard.
    DBMS_SESSION.SET_IDENTIFIER('AUDIT');
    LOOP
      v_status := DBMS_PIPE.RECEIVE_MESSAGE(ZELK.PCKAUDITKLIENT.c_pipe, c_idle_wait);
      IF v_status = 0 THEN
        DBMS_PIPE.UNPACK_MESSAGE(v_command);
        EXIT WHEN v_command = 'SHUTDOWN';
        IF v_command = 'PURGE' THEN
          DBMS_PIPE.UNPACK_MESSAGE(v_days);
          purge(v_days);
        END IF;
      ELSIF v_status = 1 THEN
        v_days := keepDays;
        IF v_days > 0 THEN
          purge(v_days);
        END IF;
      ELSE
        EXIT;
      END IF;
    END LOOP;
  END;
END PCKAUDITSERVER;
/
--
-- The audit triggers. AUD_IPL is the application user of the session.
CREATE OR REPLACE TRIGGER ZELK.AUDIT_ORDERS
  AFTER INSERT OR UPDATE OR DELETE ON ZELK.ORDERS
  FOR EACH ROW
DECLARE
  v_action CHAR(1);
BEGIN
  IF NOT ZELK.PCKAUDITKLIENT.isAudited('ORDERS') THEN
    RETURN;
  END IF;
  IF INSERTING THEN
    v_action := 'I';
  ELSIF UPDATING THEN
    v_action := 'U';
  ELSE
    v_action := 'D';
  END IF;
  IF DELETING THEN
    INSERT INTO QUVO_AUDIT.AUD_ORDERS (AUD_ID, AUD_DATE, AUD_USER, AUD_IPL, AUD_ACTION,
        ORDER_ID, PARTNER_ID, ORDER_DATE, STATUS, NOTE)
      VALUES (QUVO_AUDIT.AUD_SEQ.NEXTVAL, SYSDATE, ZELK.PCKAUDITKLIENT.getAuditUser, ZELK.PCKLOGPARAM.getUser,
        v_action, :OLD.ORDER_ID, :OLD.PARTNER_ID, :OLD.ORDER_DATE, :OLD.STATUS, :OLD.NOTE);
  ELSE
    INSERT INTO QUVO_AUDIT.AUD_ORDERS (AUD_ID, AUD_DATE, AUD_USER, AUD_IPL, AUD_ACTION,
        ORDER_ID, PARTNER_ID, ORDER_DATE, STATUS, NOTE)
      VALUES (QUVO_AUDIT.AUD_SEQ.NEXTVAL, SYSDATE, ZELK.PCKAUDITKLIENT.getAuditUser, ZELK.PCKLOGPARAM.getUser,
        v_action, :NEW.ORDER_ID, :NEW.PARTNER_ID, :NEW.ORDER_DATE, :NEW.STATUS, :NEW.NOTE);
  END IF;
END;
/
CREATE OR REPLACE TRIGGER ZELK.AUDIT_PARTNERS
  AFTER INSERT OR UPDATE OR DELETE ON ZELK.PARTNERS
  FOR EACH ROW
DECLARE
  v_action CHAR(1);
BEGIN
  IF NOT ZELK.PCKAUDITKLIENT.isAudited('PARTNERS') THEN
    RETURN;
  END IF;
  IF INSERTING THEN
    v_action := 'I';
  ELSIF UPDATING THEN
    v_action := 'U';
  ELSE
    v_action := 'D';
  END IF;
  IF DELETING THEN
    INSERT INTO QUVO_AUDIT.AUD_PARTNERS (AUD_ID, AUD_DATE, AUD_USER, AUD_IPL, AUD_ACTION,
        PARTNER_ID, NAME, CITY, TAX_NUMBER, ACTIVE)
      VALUES (QUVO_AUDIT.AUD_SEQ.NEXTVAL, SYSDATE, ZELK.PCKAUDITKLIENT.getAuditUser, ZELK.PCKLOGPARAM.getUser,
        v_action, :OLD.PARTNER_ID, :OLD.NAME, :OLD.CITY, :OLD.TAX_NUMBER, :OLD.ACTIVE);
  ELSE
    INSERT INTO QUVO_AUDIT.AUD_PARTNERS (AUD_ID, AUD_DATE, AUD_USER, AUD_IPL, AUD_ACTION,
        PARTNER_ID, NAME, CITY, TAX_NUMBER, ACTIVE)
      VALUES (QUVO_AUDIT.AUD_SEQ.NEXTVAL, SYSDATE, ZELK.PCKAUDITKLIENT.getAuditUser, ZELK.PCKLOGPARAM.getUser,
        v_action, :NEW.PARTNER_ID, :NEW.NAME, :NEW.CITY, :NEW.TAX_NUMBER, :NEW.ACTIVE);
  END IF;
END;
/
