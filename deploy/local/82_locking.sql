-- Demo installation: the locking server. The application's record locks (semaphores) and
-- alarm registrations are rows of ZELK.QUVOSEMAPHOR and ZELK.QUVO_ALM; one server job
-- (PCKSEMAPHORSERVER.server) takes every request from the pipe SEMAPHOR, changes the rows,
-- logs the request in QUVO_UTIL.QUVO_LOCK and answers on the pipe LOCK<connection>. A
-- connection is the SID of the client's session. Runs as SYS AS SYSDBA.
--
-- Requests (packed items): command, connection, then per command
--   LOCK   user, type, value    -> 'OK', or 'NOK ' and the holder's connection and user
--   UNLOCK type, value          -> 'OK', or 'NOK' when the connection held no such lock
--   ALARM  type, value          -> 'OK' (registers the connection's alarm)
--   SHOWALL, NOTIFYSHOW         -> 'OK' after dropping semaphores / alarms of ended sessions
--   SHUTDOWN                    -> no answer; the server ends
--
-- Each request is logged as the tool's lock history reads it: fields each followed by "#",
-- kind#pipe#user#session#type#value#. Kinds: Z lock, O unlock, AI alarm interest, P semaphore
-- show, AS alarm show, K server end; the pipe is LOCK (ALARM for alarm kinds) and the connection.
CREATE OR REPLACE PACKAGE ZELK.PCKSEMAPHORSERVER IS
  c_request_pipe CONSTANT VARCHAR2(30) := 'SEMAPHOR';
  -- The server's version text.
  FUNCTION Get_Version RETURN VARCHAR2;
  -- The locking job's body: serves requests until a SHUTDOWN request arrives.
  PROCEDURE server;
END PCKSEMAPHORSERVER;
/
CREATE OR REPLACE PACKAGE BODY ZELK.PCKSEMAPHORSERVER IS
  c_version CONSTANT VARCHAR2(20) := '3.2.1';
  c_idle_wait CONSTANT NUMBER := 60;

  FUNCTION Get_Version RETURN VARCHAR2 IS
  BEGIN
    RETURN c_version;
  END;

  FUNCTION parameter(p_name IN VARCHAR2) RETURN VARCHAR2 IS
    v_value VARCHAR2(2000);
  BEGIN
    SELECT MAX(VAL1_107) INTO v_value FROM ZELK.PR107PAR WHERE ATTR_007 = p_name AND STAT_107 = '1';
    RETURN v_value;
  END;

  PROCEDURE answer(p_conn IN VARCHAR2, p_text IN VARCHAR2) IS
    v_status INTEGER;
  BEGIN
    DBMS_PIPE.RESET_BUFFER;
    DBMS_PIPE.PACK_MESSAGE(p_text);
    v_status := DBMS_PIPE.SEND_MESSAGE('LOCK' || p_conn, 5);
  END;

  -- The logged message of a request (see the heading).
  FUNCTION requestMessage(p_command IN VARCHAR2, p_conn IN VARCHAR2, p_user IN VARCHAR2,
                          p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2 IS
    v_kind VARCHAR2(30);
  BEGIN
    v_kind := CASE p_command
                WHEN 'LOCK' THEN 'Z'
                WHEN 'UNLOCK' THEN 'O'
                WHEN 'ALARM' THEN 'AI'
                WHEN 'SHOWALL' THEN 'P'
                WHEN 'NOTIFYSHOW' THEN 'AS'
                WHEN 'SHUTDOWN' THEN 'K'
                ELSE p_command
              END;
    RETURN v_kind || '#' || CASE WHEN v_kind LIKE 'A%' THEN 'ALARM' ELSE 'LOCK' END || p_conn || '#'
           || p_user || '#' || p_conn || '#' || p_type || '#' || p_value || '#';
  END;

  PROCEDURE logRequest(p_conn IN VARCHAR2, p_user IN VARCHAR2, p_message IN VARCHAR2,
                       p_answer IN VARCHAR2, p_received IN TIMESTAMP) IS
  BEGIN
    INSERT INTO QUVO_UTIL.QUVO_LOCK (LOCKDATE, LOCKMESS, LOCKRESP, LOCKRESPDATE, LOCKUSER, LOCKSEJA, LOCKCONN)
      VALUES (p_received, SUBSTR(p_message, 1, 4000), SUBSTR(p_answer, 1, 4000), SYSTIMESTAMP, p_user,
              TO_NUMBER(p_conn), p_conn);
  END;

  FUNCTION lockRecord(p_conn IN VARCHAR2, p_user IN VARCHAR2, p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2 IS
    v_holder ZELK.QUVOSEMAPHOR%ROWTYPE;
  BEGIN
    SELECT * INTO v_holder FROM ZELK.QUVOSEMAPHOR WHERE TIP__SEM = p_type AND VRED_SEM = p_value;
    IF v_holder.CONN_SEM = p_conn THEN
      RETURN 'OK';
    END IF;
    RETURN 'NOK ' || v_holder.CONN_SEM || ' ' || v_holder.USER_SEM;
  EXCEPTION
    WHEN NO_DATA_FOUND THEN
      INSERT INTO ZELK.QUVOSEMAPHOR (CONN_SEM, USER_SEM, SEJA_SEM, TIP__SEM, VRED_SEM, DATUMSEM)
        VALUES (p_conn, p_user, TO_NUMBER(p_conn), p_type, p_value, SYSTIMESTAMP);
      RETURN 'OK';
  END;

  FUNCTION unlockRecord(p_conn IN VARCHAR2, p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2 IS
  BEGIN
    DELETE FROM ZELK.QUVOSEMAPHOR WHERE CONN_SEM = p_conn AND TIP__SEM = p_type AND VRED_SEM = p_value;
    IF SQL%ROWCOUNT = 0 THEN
      RETURN 'NOK';
    END IF;
    RETURN 'OK';
  END;

  FUNCTION registerAlarm(p_conn IN VARCHAR2, p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2 IS
  BEGIN
    INSERT INTO ZELK.QUVO_ALM (PIPENAME, TIP__ALM, VRED_ALM) VALUES ('ALARM' || p_conn, p_type, p_value);
    RETURN 'OK';
  EXCEPTION
    WHEN DUP_VAL_ON_INDEX THEN
      RETURN 'OK';
  END;

  -- Locks of sessions that have ended, and locks older than aiLockingPreserveLocks minutes.
  PROCEDURE dropStaleSemaphores IS
    v_preserve NUMBER;
  BEGIN
    BEGIN
      v_preserve := TO_NUMBER(parameter('aiLockingPreserveLocks'));
    EXCEPTION
      WHEN VALUE_ERROR OR INVALID_NUMBER THEN
        v_preserve := NULL;
    END;
    DELETE FROM ZELK.QUVOSEMAPHOR s
     WHERE NOT EXISTS (SELECT 1 FROM V$SESSION v WHERE v.SID = s.SEJA_SEM)
        OR (v_preserve > 0 AND CAST(s.DATUMSEM AS DATE) < SYSDATE - v_preserve / 1440);
  END;

  PROCEDURE dropStaleAlarms IS
  BEGIN
    DELETE FROM ZELK.QUVO_ALM a
     WHERE NOT EXISTS (SELECT 1 FROM V$SESSION v WHERE 'ALARM' || TO_CHAR(v.SID) = a.PIPENAME);
  END;

  -- Serves one request already received; FALSE when it asked the server to stop.
  FUNCTION serveRequest RETURN BOOLEAN IS
    v_received TIMESTAMP := SYSTIMESTAMP;
    v_command  VARCHAR2(30);
    v_conn     VARCHAR2(30);
    v_user     VARCHAR2(30);
    v_type     VARCHAR2(50);
    v_value    VARCHAR2(200);
    v_answer   VARCHAR2(4000);
  BEGIN
    DBMS_PIPE.UNPACK_MESSAGE(v_command);
    DBMS_PIPE.UNPACK_MESSAGE(v_conn);
    IF v_command = 'SHUTDOWN' THEN
      logRequest(v_conn, NULL, requestMessage(v_command, v_conn, NULL, NULL, NULL), 'STOPPED', v_received);
      COMMIT;
      RETURN FALSE;
    END IF;
    BEGIN
      IF v_command = 'LOCK' THEN
        DBMS_PIPE.UNPACK_MESSAGE(v_user);
        DBMS_PIPE.UNPACK_MESSAGE(v_type);
        DBMS_PIPE.UNPACK_MESSAGE(v_value);
        v_answer := lockRecord(v_conn, v_user, v_type, v_value);
      ELSIF v_command = 'UNLOCK' THEN
        DBMS_PIPE.UNPACK_MESSAGE(v_type);
        DBMS_PIPE.UNPACK_MESSAGE(v_value);
        -- The request carries no user: the log names the one who held the lock.
        SELECT MAX(USER_SEM) INTO v_user FROM ZELK.QUVOSEMAPHOR
         WHERE CONN_SEM = v_conn AND TIP__SEM = v_type AND VRED_SEM = v_value;
        v_answer := unlockRecord(v_conn, v_type, v_value);
      ELSIF v_command = 'ALARM' THEN
        DBMS_PIPE.UNPACK_MESSAGE(v_type);
        DBMS_PIPE.UNPACK_MESSAGE(v_value);
        v_answer := registerAlarm(v_conn, v_type, v_value);
      ELSIF v_command = 'SHOWALL' THEN
        dropStaleSemaphores;
        v_answer := 'OK';
      ELSIF v_command = 'NOTIFYSHOW' THEN
        dropStaleAlarms;
        v_answer := 'OK';
      ELSE
        v_answer := 'NOK unknown request';
      END IF;
    EXCEPTION
      WHEN OTHERS THEN
        ROLLBACK;
        v_answer := 'NOK ' || SQLERRM;
    END;
    -- Requests without a user of their own are logged under the session's.
    IF v_user IS NULL THEN
      SELECT MAX(USERNAME) INTO v_user FROM V$SESSION WHERE SID = TO_NUMBER(v_conn);
    END IF;
    logRequest(v_conn, v_user, requestMessage(v_command, v_conn, v_user, v_type, v_value), v_answer, v_received);
    COMMIT;
    answer(v_conn, v_answer);
    RETURN TRUE;
  END;

  PROCEDURE server IS
    v_status INTEGER;
  BEGIN
    -- A shutdown sent while no server ran must not end this one at once.
    DBMS_PIPE.PURGE(c_request_pipe);
    -- The tool finds (and kills) the server's session by this identifier; set once the old
    -- requests are gone, so that whoever sees it knows that new requests are heard.
    DBMS_SESSION.SET_IDENTIFIER('SEMAPHOR');
    LOOP
      v_status := DBMS_PIPE.RECEIVE_MESSAGE(c_request_pipe, c_idle_wait);
      IF v_status = 0 THEN
        EXIT WHEN NOT serveRequest;
      ELSIF v_status = 1 THEN
        dropStaleSemaphores;
        COMMIT;
      ELSE
        EXIT;
      END IF;
    END LOOP;
  END;
END PCKSEMAPHORSERVER;
/
--
-- The client side of the locking server, for the application and the tool.
CREATE OR REPLACE PACKAGE ZELK.PCKSEMAPHOR IS
  -- Asks the running server to stop; ORA-20021 when the request cannot be sent.
  PROCEDURE ShutdownSemaphor;
  -- Bring the semaphore and alarm lists up to date (drop the entries of ended sessions)
  -- before they are read; without a running server the lists stay as they are.
  PROCEDURE showAllSemaphor;
  PROCEDURE notifyShow;
  -- Removes every semaphore and alarm of a connection and commits; p_result 'OK', or the
  -- reason when there was nothing to remove.
  PROCEDURE CLOSEALLCONN(p_conn IN VARCHAR2, p_result OUT VARCHAR2);
  -- Record locks of this session: 'OK', or 'NOK' with the holder (or the reason).
  FUNCTION lockRecord(p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2;
  FUNCTION unlockRecord(p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2;
  -- Registers an alarm of this session for a record.
  FUNCTION setAlarm(p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2;
END PCKSEMAPHOR;
/
CREATE OR REPLACE PACKAGE BODY ZELK.PCKSEMAPHOR IS
  c_answer_wait CONSTANT NUMBER := 10;

  FUNCTION connection RETURN VARCHAR2 IS
  BEGIN
    RETURN SYS_CONTEXT('USERENV', 'SID');
  END;

  -- Sends the packed request, then waits for the server's answer; NULL when none came.
  FUNCTION ask(p_wait IN NUMBER) RETURN VARCHAR2 IS
    v_answer VARCHAR2(4000);
  BEGIN
    IF DBMS_PIPE.SEND_MESSAGE(ZELK.PCKSEMAPHORSERVER.c_request_pipe, p_wait) <> 0 THEN
      RETURN NULL;
    END IF;
    IF DBMS_PIPE.RECEIVE_MESSAGE('LOCK' || connection, p_wait) <> 0 THEN
      RETURN NULL;
    END IF;
    DBMS_PIPE.UNPACK_MESSAGE(v_answer);
    RETURN v_answer;
  END;

  PROCEDURE startRequest(p_command IN VARCHAR2) IS
  BEGIN
    -- An answer that came after its caller gave up must not answer the next request.
    DBMS_PIPE.PURGE('LOCK' || connection);
    DBMS_PIPE.RESET_BUFFER;
    DBMS_PIPE.PACK_MESSAGE(p_command);
    DBMS_PIPE.PACK_MESSAGE(connection);
  END;

  PROCEDURE ShutdownSemaphor IS
  BEGIN
    DBMS_PIPE.RESET_BUFFER;
    DBMS_PIPE.PACK_MESSAGE('SHUTDOWN');
    DBMS_PIPE.PACK_MESSAGE(connection);
    IF DBMS_PIPE.SEND_MESSAGE(ZELK.PCKSEMAPHORSERVER.c_request_pipe, c_answer_wait) <> 0 THEN
      RAISE_APPLICATION_ERROR(-20021, 'Locking server request pipe is not available');
    END IF;
  END;

  PROCEDURE showAllSemaphor IS
    v_answer VARCHAR2(4000);
  BEGIN
    startRequest('SHOWALL');
    v_answer := ask(2);
  END;

  PROCEDURE notifyShow IS
    v_answer VARCHAR2(4000);
  BEGIN
    startRequest('NOTIFYSHOW');
    v_answer := ask(2);
  END;

  PROCEDURE CLOSEALLCONN(p_conn IN VARCHAR2, p_result OUT VARCHAR2) IS
    v_removed NUMBER;
  BEGIN
    DELETE FROM ZELK.QUVOSEMAPHOR WHERE CONN_SEM = p_conn;
    v_removed := SQL%ROWCOUNT;
    DELETE FROM ZELK.QUVO_ALM WHERE PIPENAME = 'ALARM' || p_conn;
    v_removed := v_removed + SQL%ROWCOUNT;
    COMMIT;
    IF v_removed = 0 THEN
      p_result := 'connection ' || p_conn || ' holds no locks';
    ELSE
      p_result := 'OK';
    END IF;
  END;

  FUNCTION lockRecord(p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2 IS
  BEGIN
    startRequest('LOCK');
    DBMS_PIPE.PACK_MESSAGE(SUBSTR(NVL(ZELK.PCKLOGPARAM.getUser, USER), 1, 30));
    DBMS_PIPE.PACK_MESSAGE(p_type);
    DBMS_PIPE.PACK_MESSAGE(p_value);
    RETURN NVL(ask(c_answer_wait), 'NOK locking server not running');
  END;

  FUNCTION unlockRecord(p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2 IS
  BEGIN
    startRequest('UNLOCK');
    DBMS_PIPE.PACK_MESSAGE(p_type);
    DBMS_PIPE.PACK_MESSAGE(p_value);
    RETURN NVL(ask(c_answer_wait), 'NOK locking server not running');
  END;

  FUNCTION setAlarm(p_type IN VARCHAR2, p_value IN VARCHAR2) RETURN VARCHAR2 IS
  BEGIN
    startRequest('ALARM');
    DBMS_PIPE.PACK_MESSAGE(p_type);
    DBMS_PIPE.PACK_MESSAGE(p_value);
    RETURN NVL(ask(c_answer_wait), 'NOK locking server not running');
  END;
END PCKSEMAPHOR;
/
