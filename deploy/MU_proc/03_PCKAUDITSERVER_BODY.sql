CREATE OR REPLACE PACKAGE BODY ZELK.PCKAUDITSERVER IS
  -- Only the audit rows this installation's users wrote are removed.
  PROCEDURE purge(p_days IN NUMBER) IS
  BEGIN
    FOR t IN (SELECT d.TABLE_NAME FROM ZELK.AUDIT_PARAMS a, ALL_TABLES d
               WHERE d.OWNER = 'QUVO_AUDIT' AND d.TABLE_NAME = a.AUDIT_TABLE AND a.DBLINK_N IS NULL) LOOP
      EXECUTE IMMEDIATE 'DELETE FROM QUVO_AUDIT."' || t.TABLE_NAME
        || '" WHERE AUD_DATE < SYSDATE - :days AND AUD_USER = :owner'
        USING p_days, c_owner;
    END LOOP;
    COMMIT;
  END;

  PROCEDURE server IS
    v_status  INTEGER;
    v_command VARCHAR2(30);
    v_days    NUMBER;
  BEGIN
    DBMS_PIPE.PURGE(c_pipe);
    LOOP
      v_status := DBMS_PIPE.RECEIVE_MESSAGE(c_pipe, 3600);
      EXIT WHEN v_status NOT IN (0, 1);
      IF v_status = 0 THEN
        DBMS_PIPE.UNPACK_MESSAGE(v_command);
        EXIT WHEN v_command = 'SHUTDOWN';
        IF v_command = 'PURGE' THEN
          DBMS_PIPE.UNPACK_MESSAGE(v_days);
          purge(v_days);
        END IF;
      END IF;
    END LOOP;
  END;
END PCKAUDITSERVER;
/
