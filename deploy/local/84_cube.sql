-- Demo installation: the cube load, the nightly job body of the data warehouse.
-- Runs as SYS AS SYSDBA.
--
-- Loads the cube of one company step by step. The run and its steps are written to
-- ZGODOVINA_LOG and ZGODOVINA on the warehouse (link KELMAR) and committed as they happen;
-- the step in progress goes to the pipe QUVO_KOCKA_MESS (only the latest message is kept).
-- Before each step the run's USTAVIPROCES is read: 'D' stops the load.
-- Run status: I running, O done, N done with failed steps; a run stopped on request ends
-- O with DELNOIZVEDENO 'U' ('P' marks a run with failed steps). CAS is a step's minutes.
-- The PR107PAR parameter CubeStepSeconds (demo only) makes each step last that long, so a
-- running load can be watched and stopped. p_full 'TRUE' loads all orders,
-- anything else only those since the start of the company's last finished run.
CREATE OR REPLACE PROCEDURE ZELK.FILL_ETL_MDW(p_company IN VARCHAR2, p_full IN VARCHAR2 DEFAULT 'TRUE') IS
  c_pipe CONSTANT VARCHAR2(30) := 'QUVO_KOCKA_MESS';
  v_run     NUMBER;
  v_since   DATE;
  v_failed  PLS_INTEGER := 0;
  v_stopped BOOLEAN := FALSE;
  v_status  VARCHAR2(1) := 'O';
  v_partial VARCHAR2(1);
  v_state   VARCHAR2(30) := 'Konec';
  v_pause   NUMBER;

  PROCEDURE progress(p_text IN VARCHAR2) IS
    v_status INTEGER;
  BEGIN
    DBMS_PIPE.PURGE(c_pipe);
    DBMS_PIPE.RESET_BUFFER;
    DBMS_PIPE.PACK_MESSAGE(SUBSTR(p_text, 1, 100));
    v_status := DBMS_PIPE.SEND_MESSAGE(c_pipe, 0);
  END;

  PROCEDURE history(p_step IN VARCHAR2, p_seconds IN NUMBER, p_activity IN VARCHAR2, p_status IN VARCHAR2) IS
    v_id NUMBER;
  BEGIN
    SELECT NVL(MAX(ZGODOVINA_ID), 0) + 1 INTO v_id FROM ZGODOVINA@KELMAR;
    INSERT INTO ZGODOVINA@KELMAR (ZGODOVINA_ID, PROCES_ID, PROCES, DATUM, CAS, AKTIVNOST, STATUS)
      VALUES (v_id, v_run, p_step, SYSDATE, p_seconds, p_activity, SUBSTR(p_status, 1, 200));
    COMMIT;
  END;

  FUNCTION stopRequested RETURN BOOLEAN IS
    v_flag VARCHAR2(1);
  BEGIN
    SELECT USTAVIPROCES INTO v_flag FROM ZGODOVINA_LOG@KELMAR WHERE PROCES_ID = v_run;
    RETURN v_flag = 'D';
  END;

  -- One load step: counts what it loads and records the outcome.
  PROCEDURE step(p_number IN PLS_INTEGER, p_step IN VARCHAR2, p_activity IN VARCHAR2) IS
    v_started DATE := SYSDATE;
    v_rows    NUMBER;
  BEGIN
    progress(p_number || '/3 ' || p_activity);
    IF v_pause > 0 THEN
      DBMS_LOCK.SLEEP(v_pause);
    END IF;
    UPDATE ZGODOVINA_LOG@KELMAR SET TRENUTNOSTANJEPROCESA = p_activity WHERE PROCES_ID = v_run;
    COMMIT;
    BEGIN
      IF p_step = 'PRODAJA' THEN
        SELECT COUNT(*) INTO v_rows FROM ZELK.ORDERS o, ZELK.ORDER_ITEMS i
         WHERE i.ORDER_ID = o.ORDER_ID AND o.STATUS <> 'X' AND (v_since IS NULL OR o.ORDER_DATE >= v_since);
      ELSIF p_step = 'ZALOGA' THEN
        SELECT COUNT(*) INTO v_rows FROM PORVIK.STOCK;
      ELSE
        SELECT COUNT(*) INTO v_rows FROM ZELK.PARTNERS WHERE ACTIVE = 'D';
      END IF;
      history(p_step, ROUND((SYSDATE - v_started) * 1440), p_activity, 'OK: ' || v_rows || ' rows');
    EXCEPTION
      WHEN OTHERS THEN
        ROLLBACK;
        v_failed := v_failed + 1;
        history(p_step, ROUND((SYSDATE - v_started) * 1440), p_activity, 'NOK: ' || SQLERRM);
    END;
  END;
BEGIN
  IF TRIM(p_company) IS NULL THEN
    RAISE_APPLICATION_ERROR(-20040, 'FILL_ETL_MDW: company missing');
  END IF;
  SELECT MAX(VAL1_107) INTO v_pause FROM ZELK.PR107PAR WHERE ATTR_007 = 'CubeStepSeconds' AND STAT_107 = '1';
  IF UPPER(p_full) <> 'TRUE' THEN
    SELECT MAX(DATUMOD) INTO v_since FROM ZGODOVINA_LOG@KELMAR
     WHERE PODJETJE = p_company AND STATUS IN ('O', 'N');
  END IF;
  SELECT NVL(MAX(PROCES_ID), 0) + 1 INTO v_run FROM ZGODOVINA_LOG@KELMAR;
  INSERT INTO ZGODOVINA_LOG@KELMAR (PROCES_ID, PODJETJE, STATUS, DELNOIZVEDENO, TRENUTNOSTANJEPROCESA,
      DATUMOD, DATUMDO, USTAVIPROCES)
    VALUES (v_run, p_company, 'I', NULL, 'Zacetek', SYSDATE, NULL, 'N');
  COMMIT;
  history('LOGIN', 0, 'Prijava', 'OK');
  FOR s IN 1 .. 3 LOOP
    IF stopRequested THEN
      v_stopped := TRUE;
      EXIT;
    END IF;
    IF s = 1 THEN
      step(s, 'PRODAJA', 'POLNJENJE PRODAJE');
    ELSIF s = 2 THEN
      step(s, 'ZALOGA', 'POLNJENJE ZALOG');
    ELSE
      step(s, 'PARTNERJI', 'POLNJENJE PARTNERJEV');
    END IF;
  END LOOP;
  history('LOGOUT', 0, 'Odjava', 'OK');
  IF v_stopped THEN
    v_partial := 'U';
    v_state := 'Ustavljeno';
  ELSIF v_failed > 0 THEN
    v_status := 'N';
    v_partial := 'P';
  END IF;
  UPDATE ZGODOVINA_LOG@KELMAR
     SET STATUS = v_status, DELNOIZVEDENO = v_partial, TRENUTNOSTANJEPROCESA = v_state, DATUMDO = SYSDATE
   WHERE PROCES_ID = v_run;
  COMMIT;
  progress(UPPER(v_state));
END;
/
