-- Starts the installation's audit server as a job, unless one runs already.
CREATE OR REPLACE PROCEDURE ZELK.AUDIT_START IS
  v_job     BINARY_INTEGER;
  v_running NUMBER;
BEGIN
  SELECT COUNT(*) INTO v_running FROM USER_JOBS WHERE WHAT LIKE '%PCKAUDITSERVER.server%';
  IF v_running = 0 THEN
    DBMS_JOB.SUBMIT(v_job, 'ZELK.PCKAUDITSERVER.server;');
    COMMIT;
  END IF;
END;
/
