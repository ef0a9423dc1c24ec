-- Demo installation: the helpers every application schema carries: the refresher's pipe
-- procedures (sendtoPipe, readPipe) in the logon schemas, and dodeliPravice in every owner
-- whose objects the grant window passes on. Runs as SYS AS SYSDBA.
--
-- ZELK
-- Sends p_message as one message on the pipe p_pipe; waits at most 10 s for room in it.
CREATE OR REPLACE PROCEDURE ZELK.sendtoPipe(p_pipe IN VARCHAR2, p_message IN VARCHAR2) IS
  v_status INTEGER;
BEGIN
  DBMS_PIPE.RESET_BUFFER;
  DBMS_PIPE.PACK_MESSAGE(p_message);
  v_status := DBMS_PIPE.SEND_MESSAGE(p_pipe, 10);
  IF v_status <> 0 THEN
    RAISE_APPLICATION_ERROR(-20060, 'sendtoPipe: pipe ' || p_pipe || ' did not take the message (' || v_status || ')');
  END IF;
END;
/
-- The next message of the pipe p_pipe, waiting at most p_wait seconds; NULL when none came
-- or it was empty.
CREATE OR REPLACE PROCEDURE ZELK.readPipe(p_pipe IN VARCHAR2, p_wait IN NUMBER, p_message OUT VARCHAR2) IS
BEGIN
  p_message := NULL;
  -- A message without items (the refresh block opens with one) reads as no message.
  IF DBMS_PIPE.RECEIVE_MESSAGE(p_pipe, p_wait) = 0 AND DBMS_PIPE.NEXT_ITEM_TYPE <> 0 THEN
    DBMS_PIPE.UNPACK_MESSAGE(p_message);
  END IF;
END;
/
-- PORVIK
-- Sends p_message as one message on the pipe p_pipe; waits at most 10 s for room in it.
CREATE OR REPLACE PROCEDURE PORVIK.sendtoPipe(p_pipe IN VARCHAR2, p_message IN VARCHAR2) IS
  v_status INTEGER;
BEGIN
  DBMS_PIPE.RESET_BUFFER;
  DBMS_PIPE.PACK_MESSAGE(p_message);
  v_status := DBMS_PIPE.SEND_MESSAGE(p_pipe, 10);
  IF v_status <> 0 THEN
    RAISE_APPLICATION_ERROR(-20060, 'sendtoPipe: pipe ' || p_pipe || ' did not take the message (' || v_status || ')');
  END IF;
END;
/
-- The next message of the pipe p_pipe, waiting at most p_wait seconds; NULL when none came
-- or it was empty.
CREATE OR REPLACE PROCEDURE PORVIK.readPipe(p_pipe IN VARCHAR2, p_wait IN NUMBER, p_message OUT VARCHAR2) IS
BEGIN
  p_message := NULL;
  -- A message without items (the refresh block opens with one) reads as no message.
  IF DBMS_PIPE.RECEIVE_MESSAGE(p_pipe, p_wait) = 0 AND DBMS_PIPE.NEXT_ITEM_TYPE <> 0 THEN
    DBMS_PIPE.UNPACK_MESSAGE(p_message);
  END IF;
END;
/
-- Runs one GRANT or REVOKE statement with the rights of ZELK; any other statement is
-- refused with ORA-20070, so that the procedure cannot be used to run arbitrary SQL.
CREATE OR REPLACE PROCEDURE ZELK.dodeliPravice(p_statement IN VARCHAR2) IS
  v_text  VARCHAR2(4000) := TRIM(TRANSLATE(p_statement, CHR(9) || CHR(10) || CHR(13), '   '));
  v_first VARCHAR2(10);
BEGIN
  v_first := UPPER(SUBSTR(v_text, 1, INSTR(v_text || ' ', ' ') - 1));
  IF v_first IS NULL OR v_first NOT IN ('GRANT', 'REVOKE') OR INSTR(v_text, ';') > 0 THEN
    RAISE_APPLICATION_ERROR(-20070, 'dodeliPravice accepts a single GRANT or REVOKE statement only');
  END IF;
  EXECUTE IMMEDIATE p_statement;
END;
/
-- Runs one GRANT or REVOKE statement with the rights of PORVIK; any other statement is
-- refused with ORA-20070, so that the procedure cannot be used to run arbitrary SQL.
CREATE OR REPLACE PROCEDURE PORVIK.dodeliPravice(p_statement IN VARCHAR2) IS
  v_text  VARCHAR2(4000) := TRIM(TRANSLATE(p_statement, CHR(9) || CHR(10) || CHR(13), '   '));
  v_first VARCHAR2(10);
BEGIN
  v_first := UPPER(SUBSTR(v_text, 1, INSTR(v_text || ' ', ' ') - 1));
  IF v_first IS NULL OR v_first NOT IN ('GRANT', 'REVOKE') OR INSTR(v_text, ';') > 0 THEN
    RAISE_APPLICATION_ERROR(-20070, 'dodeliPravice accepts a single GRANT or REVOKE statement only');
  END IF;
  EXECUTE IMMEDIATE p_statement;
END;
/
-- Runs one GRANT or REVOKE statement with the rights of QUVO_UTIL; any other statement is
-- refused with ORA-20070, so that the procedure cannot be used to run arbitrary SQL.
CREATE OR REPLACE PROCEDURE QUVO_UTIL.dodeliPravice(p_statement IN VARCHAR2) IS
  v_text  VARCHAR2(4000) := TRIM(TRANSLATE(p_statement, CHR(9) || CHR(10) || CHR(13), '   '));
  v_first VARCHAR2(10);
BEGIN
  v_first := UPPER(SUBSTR(v_text, 1, INSTR(v_text || ' ', ' ') - 1));
  IF v_first IS NULL OR v_first NOT IN ('GRANT', 'REVOKE') OR INSTR(v_text, ';') > 0 THEN
    RAISE_APPLICATION_ERROR(-20070, 'dodeliPravice accepts a single GRANT or REVOKE statement only');
  END IF;
  EXECUTE IMMEDIATE p_statement;
END;
/
-- Runs one GRANT or REVOKE statement with the rights of QUVO_AUDIT; any other statement is
-- refused with ORA-20070, so that the procedure cannot be used to run arbitrary SQL.
CREATE OR REPLACE PROCEDURE QUVO_AUDIT.dodeliPravice(p_statement IN VARCHAR2) IS
  v_text  VARCHAR2(4000) := TRIM(TRANSLATE(p_statement, CHR(9) || CHR(10) || CHR(13), '   '));
  v_first VARCHAR2(10);
BEGIN
  v_first := UPPER(SUBSTR(v_text, 1, INSTR(v_text || ' ', ' ') - 1));
  IF v_first IS NULL OR v_first NOT IN ('GRANT', 'REVOKE') OR INSTR(v_text, ';') > 0 THEN
    RAISE_APPLICATION_ERROR(-20070, 'dodeliPravice accepts a single GRANT or REVOKE statement only');
  END IF;
  EXECUTE IMMEDIATE p_statement;
END;
/
