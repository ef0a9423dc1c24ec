-- Demo installation: the routines of the utility schema QUVO_UTIL: the large rollback
-- segment switch, the script store's text filter, the structure reader and the bodies of
-- the monitor, table-size and analyze jobs. Runs as SYS AS SYSDBA.
--
-- The statements these routines run for others need the privileges directly, not by role.
GRANT ANALYZE ANY TO QUVO_UTIL;
GRANT ALTER ROLLBACK SEGMENT TO QUVO_UTIL;
--
-- Switches the rollback segment p_segment ONLINE or OFFLINE. The name must be a plain
-- identifier and the mode one of the two words: nothing else reaches the statement.
CREATE OR REPLACE PROCEDURE QUVO_UTIL.activateLARGERB(p_segment IN VARCHAR2, p_mode IN VARCHAR2) IS
  v_segment VARCHAR2(128) := UPPER(TRIM(p_segment));
  v_mode    VARCHAR2(10) := UPPER(TRIM(p_mode));
BEGIN
  IF v_mode IS NULL OR v_mode NOT IN ('ONLINE', 'OFFLINE') THEN
    RAISE_APPLICATION_ERROR(-20050, 'activateLARGERB: mode must be ONLINE or OFFLINE');
  END IF;
  IF v_segment IS NULL OR LENGTH(v_segment) > 30
     OR SUBSTR(v_segment, 1, 1) NOT BETWEEN 'A' AND 'Z'
     OR TRANSLATE(v_segment, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#', RPAD('A', 39, 'A')) <> RPAD('A', LENGTH(v_segment), 'A') THEN
    RAISE_APPLICATION_ERROR(-20051, 'activateLARGERB: invalid rollback segment name');
  END IF;
  EXECUTE IMMEDIATE 'ALTER ROLLBACK SEGMENT ' || v_segment || ' ' || v_mode;
END;
/
--
-- 'T' when the statement text of the script-store row p_rowid contains p_filter (case
-- sensitive), else 'F'. SCRIPT_CONT is LONG, which SQL cannot search; PL/SQL reads it.
CREATE OR REPLACE FUNCTION QUVO_UTIL.getMemoFiltExs(p_rowid IN ROWID, p_filter IN VARCHAR2) RETURN VARCHAR2 IS
  v_text VARCHAR2(32767);
BEGIN
  IF p_filter IS NULL THEN
    RETURN 'F';
  END IF;
  SELECT SCRIPT_CONT INTO v_text FROM QUVO_UTIL.QUVO_EXS WHERE ROWID = p_rowid;
  IF INSTR(v_text, p_filter) > 0 THEN
    RETURN 'T';
  END IF;
  RETURN 'F';
EXCEPTION
  WHEN NO_DATA_FOUND THEN
    RETURN 'F';
END;
/
--
-- The structure text of a schema, prepared by GETALLSTRUCTURE and handed out a line at a
-- time by GETFROMTABLE ('NULL' after the last line). A record per object:
--   ###TYPE#NAME#STATUS
-- for a table followed by its columns ("NAME TYPE [NOT NULL]"), "#CON" and a line per
-- constraint ("NAME TYPE [columns] STATUS"), "#IND" and a line per index ("NAME (columns)
-- [UNIQUE]"). The text ends with "###END##".
CREATE OR REPLACE PACKAGE QUVO_UTIL.PCKSTRUKTURE IS
  -- p_name is a LIKE pattern; an empty p_type takes every type.
  PROCEDURE GETALLSTRUCTURE(p_owner IN VARCHAR2, p_name IN VARCHAR2, p_type IN VARCHAR2);
  FUNCTION GETFROMTABLE RETURN VARCHAR2;
END PCKSTRUKTURE;
/
CREATE OR REPLACE PACKAGE BODY QUVO_UTIL.PCKSTRUKTURE IS
  TYPE t_lines IS TABLE OF VARCHAR2(4000) INDEX BY PLS_INTEGER;
  g_lines t_lines;
  g_next  PLS_INTEGER := 1;

  PROCEDURE addLine(p_line IN VARCHAR2) IS
  BEGIN
    g_lines(g_lines.COUNT + 1) := p_line;
  END;

  FUNCTION columnType(p_type IN VARCHAR2, p_length IN NUMBER, p_precision IN NUMBER, p_scale IN NUMBER) RETURN VARCHAR2 IS
  BEGIN
    IF p_type IN ('VARCHAR2', 'CHAR', 'NVARCHAR2', 'NCHAR', 'RAW') THEN
      RETURN p_type || '(' || p_length || ')';
    ELSIF p_type = 'NUMBER' AND p_precision IS NOT NULL THEN
      RETURN p_type || '(' || p_precision || CASE WHEN NVL(p_scale, 0) <> 0 THEN ',' || p_scale END || ')';
    END IF;
    RETURN p_type;
  END;

  FUNCTION columnList(p_owner IN VARCHAR2, p_constraint IN VARCHAR2) RETURN VARCHAR2 IS
    v_list VARCHAR2(4000);
  BEGIN
    FOR c IN (SELECT COLUMN_NAME FROM DBA_CONS_COLUMNS
               WHERE OWNER = p_owner AND CONSTRAINT_NAME = p_constraint ORDER BY POSITION) LOOP
      v_list := v_list || CASE WHEN v_list IS NOT NULL THEN ',' END || c.COLUMN_NAME;
    END LOOP;
    RETURN v_list;
  END;

  FUNCTION indexColumns(p_owner IN VARCHAR2, p_index IN VARCHAR2) RETURN VARCHAR2 IS
    v_list VARCHAR2(4000);
  BEGIN
    FOR c IN (SELECT COLUMN_NAME FROM DBA_IND_COLUMNS
               WHERE INDEX_OWNER = p_owner AND INDEX_NAME = p_index ORDER BY COLUMN_POSITION) LOOP
      v_list := v_list || CASE WHEN v_list IS NOT NULL THEN ',' END || c.COLUMN_NAME;
    END LOOP;
    RETURN v_list;
  END;

  PROCEDURE tableBody(p_owner IN VARCHAR2, p_table IN VARCHAR2) IS
  BEGIN
    FOR c IN (SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE
                FROM DBA_TAB_COLUMNS WHERE OWNER = p_owner AND TABLE_NAME = p_table ORDER BY COLUMN_ID) LOOP
      addLine(c.COLUMN_NAME || ' ' || columnType(c.DATA_TYPE, c.DATA_LENGTH, c.DATA_PRECISION, c.DATA_SCALE)
          || CASE WHEN c.NULLABLE = 'N' THEN ' NOT NULL' END);
    END LOOP;
    addLine('#CON');
    FOR k IN (SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, STATUS FROM DBA_CONSTRAINTS
               WHERE OWNER = p_owner AND TABLE_NAME = p_table ORDER BY CONSTRAINT_NAME) LOOP
      addLine(k.CONSTRAINT_NAME || ' ' || k.CONSTRAINT_TYPE || ' ' || columnList(p_owner, k.CONSTRAINT_NAME) || ' ' || k.STATUS);
    END LOOP;
    addLine('#IND');
    FOR i IN (SELECT INDEX_NAME, UNIQUENESS FROM DBA_INDEXES
               WHERE TABLE_OWNER = p_owner AND TABLE_NAME = p_table ORDER BY INDEX_NAME) LOOP
      addLine(i.INDEX_NAME || ' (' || indexColumns(p_owner, i.INDEX_NAME) || ')'
          || CASE WHEN i.UNIQUENESS = 'UNIQUE' THEN ' UNIQUE' END);
    END LOOP;
  END;

  PROCEDURE indexBody(p_owner IN VARCHAR2, p_index IN VARCHAR2) IS
  BEGIN
    FOR i IN (SELECT TABLE_NAME, UNIQUENESS, STATUS FROM DBA_INDEXES
               WHERE OWNER = p_owner AND INDEX_NAME = p_index) LOOP
      addLine('TABLE ' || i.TABLE_NAME);
      addLine('(' || indexColumns(p_owner, p_index) || ')'
          || CASE WHEN i.UNIQUENESS = 'UNIQUE' THEN ' UNIQUE' END);
    END LOOP;
  END;

  PROCEDURE sequenceBody(p_owner IN VARCHAR2, p_sequence IN VARCHAR2) IS
  BEGIN
    FOR q IN (SELECT MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE
                FROM DBA_SEQUENCES WHERE SEQUENCE_OWNER = p_owner AND SEQUENCE_NAME = p_sequence) LOOP
      addLine('MINVALUE ' || q.MIN_VALUE);
      addLine('MAXVALUE ' || q.MAX_VALUE);
      addLine('INCREMENT BY ' || q.INCREMENT_BY);
      addLine('CYCLE ' || q.CYCLE_FLAG);
      addLine('ORDER ' || q.ORDER_FLAG);
      addLine('CACHE ' || q.CACHE_SIZE);
    END LOOP;
  END;

  PROCEDURE viewBody(p_owner IN VARCHAR2, p_view IN VARCHAR2) IS
  BEGIN
    FOR v IN (SELECT TEXT_VC FROM DBA_VIEWS WHERE OWNER = p_owner AND VIEW_NAME = p_view) LOOP
      addLine(v.TEXT_VC);
    END LOOP;
  END;

  -- Triggers and program units: their source as stored, line by line.
  PROCEDURE sourceBody(p_owner IN VARCHAR2, p_name IN VARCHAR2, p_type IN VARCHAR2) IS
  BEGIN
    FOR l IN (SELECT TEXT FROM DBA_SOURCE WHERE OWNER = p_owner AND NAME = p_name AND TYPE = p_type
               ORDER BY LINE) LOOP
      addLine(RTRIM(l.TEXT, CHR(13) || CHR(10)));
    END LOOP;
  END;

  -- Each object is a header "###type#name#" and a body; the status closes the body of every
  -- object but a table, so that a unit that became invalid differs from its reference.
  PROCEDURE GETALLSTRUCTURE(p_owner IN VARCHAR2, p_name IN VARCHAR2, p_type IN VARCHAR2) IS
    v_owner VARCHAR2(128) := UPPER(TRIM(p_owner));
    v_type  VARCHAR2(30) := UPPER(TRIM(p_type));
  BEGIN
    g_lines.DELETE;
    g_next := 1;
    FOR o IN (SELECT OBJECT_TYPE, OBJECT_NAME, STATUS FROM DBA_OBJECTS
               WHERE OWNER = v_owner AND OBJECT_NAME LIKE UPPER(NVL(p_name, '%'))
                 AND (v_type IS NULL OR OBJECT_TYPE = v_type)
                 AND OBJECT_TYPE IN ('TABLE', 'INDEX', 'VIEW', 'SEQUENCE', 'TRIGGER', 'PROCEDURE',
                                     'FUNCTION', 'PACKAGE', 'PACKAGE BODY')
               ORDER BY OBJECT_TYPE, OBJECT_NAME) LOOP
      addLine('###' || o.OBJECT_TYPE || '#' || o.OBJECT_NAME || '#');
      IF o.OBJECT_TYPE = 'TABLE' THEN
        tableBody(v_owner, o.OBJECT_NAME);
      ELSIF o.OBJECT_TYPE = 'INDEX' THEN
        indexBody(v_owner, o.OBJECT_NAME);
      ELSIF o.OBJECT_TYPE = 'SEQUENCE' THEN
        sequenceBody(v_owner, o.OBJECT_NAME);
      ELSIF o.OBJECT_TYPE = 'VIEW' THEN
        viewBody(v_owner, o.OBJECT_NAME);
      ELSE
        sourceBody(v_owner, o.OBJECT_NAME, o.OBJECT_TYPE);
      END IF;
      IF o.OBJECT_TYPE <> 'TABLE' THEN
        addLine('STATUS ' || o.STATUS);
      END IF;
    END LOOP;
    addLine('###END##');
  END;

  FUNCTION GETFROMTABLE RETURN VARCHAR2 IS
  BEGIN
    IF NOT g_lines.EXISTS(g_next) THEN
      RETURN 'NULL';
    END IF;
    g_next := g_next + 1;
    RETURN g_lines(g_next - 1);
  END;
END PCKSTRUKTURE;
/
--
-- The owners whose tables the table-size and analyze jobs work on: DT_OWNERS of the
-- parameter row (separated by ';' or ','), without those in SKIP_OWNERS.
CREATE OR REPLACE FUNCTION QUVO_UTIL.QUVO_JOB_OWNERS RETURN VARCHAR2 IS
  v_owners VARCHAR2(4000);
  v_skip   VARCHAR2(4000);
BEGIN
  SELECT MAX(DT_OWNERS) INTO v_owners FROM QUVO_UTIL.RUVU_PARAM;
  SELECT MAX(PARAM_VALUE) INTO v_skip FROM QUVO_UTIL.QUVO_DT_PARAM WHERE PARAM_NAME = 'SKIP_OWNERS';
  RETURN ';' || UPPER(REPLACE(REPLACE(v_owners, ',', ';'), ' ', '')) || ';' || '|'
      || ';' || UPPER(REPLACE(REPLACE(v_skip, ',', ';'), ' ', '')) || ';';
END;
/
--
-- Table-size job: one QUVO_DT_MAIN row per run and a QUVO_DT_COL row with the row count of
-- every table of the job's owners (an empty count when a table cannot be read).
CREATE OR REPLACE PROCEDURE QUVO_UTIL.QUVO_DT_COUNT IS
  v_lists  VARCHAR2(8000) := QUVO_UTIL.QUVO_JOB_OWNERS;
  v_owners VARCHAR2(4000) := SUBSTR(v_lists, 1, INSTR(v_lists, '|') - 1);
  v_skip   VARCHAR2(4000) := SUBSTR(v_lists, INSTR(v_lists, '|') + 1);
  v_run    NUMBER;
  v_rows   NUMBER;
BEGIN
  SELECT NVL(MAX(IDXOFDT), 0) + 1 INTO v_run FROM QUVO_UTIL.QUVO_DT_MAIN;
  INSERT INTO QUVO_UTIL.QUVO_DT_MAIN (IDXOFDT, DATEOFDT) VALUES (v_run, SYSDATE);
  FOR t IN (SELECT OWNER, TABLE_NAME FROM DBA_TABLES
             WHERE INSTR(v_owners, ';' || OWNER || ';') > 0 AND INSTR(v_skip, ';' || OWNER || ';') = 0
             ORDER BY OWNER, TABLE_NAME) LOOP
    BEGIN
      EXECUTE IMMEDIATE 'SELECT COUNT(*) FROM "' || t.OWNER || '"."' || t.TABLE_NAME || '"' INTO v_rows;
    EXCEPTION
      WHEN OTHERS THEN
        v_rows := NULL;
    END;
    INSERT INTO QUVO_UTIL.QUVO_DT_COL (IDXOFDT, TABLEOFDT, RECOFDT) VALUES (v_run, t.OWNER || '.' || t.TABLE_NAME, v_rows);
  END LOOP;
  COMMIT;
END;
/
--
-- Analyze job: computes the statistics of every table of the job's owners; a table that
-- fails leaves a warning (type ANALYZE) for the monitor window.
CREATE OR REPLACE PROCEDURE QUVO_UTIL.QUVO_ANALYZE IS
  v_lists  VARCHAR2(8000) := QUVO_UTIL.QUVO_JOB_OWNERS;
  v_owners VARCHAR2(4000) := SUBSTR(v_lists, 1, INSTR(v_lists, '|') - 1);
  v_skip   VARCHAR2(4000) := SUBSTR(v_lists, INSTR(v_lists, '|') + 1);
  v_error  VARCHAR2(4000);
BEGIN
  FOR t IN (SELECT OWNER, TABLE_NAME FROM DBA_TABLES
             WHERE INSTR(v_owners, ';' || OWNER || ';') > 0 AND INSTR(v_skip, ';' || OWNER || ';') = 0
             ORDER BY OWNER, TABLE_NAME) LOOP
    BEGIN
      EXECUTE IMMEDIATE 'ANALYZE TABLE "' || t.OWNER || '"."' || t.TABLE_NAME || '" COMPUTE STATISTICS';
    EXCEPTION
      WHEN OTHERS THEN
        v_error := SQLERRM;
        INSERT INTO QUVO_UTIL.RUVU_WARNING (MESSTYPE, WRITEDATE, PRIORITY, DELETED, MESSTXT)
          VALUES ('ANALYZE', SYSDATE, 3, 'N', t.OWNER || '.' || t.TABLE_NAME || ': ' || v_error);
    END;
  END LOOP;
  COMMIT;
END;
/
--
-- Monitor job (every five minutes): a warning per watched tablespace (TS_TABLESPACES)
-- whose free space in MB is below TS_VELIKAMEJA (priority 2) or TS_MALAMEJA (priority 1),
-- unless the same warning is still unread; and a RUVU_TRANS row per session that waits
-- for a lock held by another transaction.
CREATE OR REPLACE PROCEDURE QUVO_UTIL.QUVO_MONITOR IS
  v_spaces VARCHAR2(600);
  v_small  NUMBER;
  v_large  NUMBER;
  v_text   VARCHAR2(4000);
  v_open   NUMBER;
  v_priority NUMBER;
BEGIN
  SELECT MAX(';' || UPPER(REPLACE(REPLACE(TS_TABLESPACES, ',', ';'), ' ', '')) || ';'),
         MAX(TS_MALAMEJA), MAX(TS_VELIKAMEJA)
    INTO v_spaces, v_small, v_large FROM QUVO_UTIL.RUVU_PARAM;
  FOR s IN (SELECT t.TABLESPACE_NAME, NVL(SUM(f.BYTES), 0) / 1048576 FREE_MB
              FROM DBA_TABLESPACES t, DBA_FREE_SPACE f
             WHERE f.TABLESPACE_NAME (+) = t.TABLESPACE_NAME
               AND INSTR(v_spaces, ';' || t.TABLESPACE_NAME || ';') > 0
             GROUP BY t.TABLESPACE_NAME) LOOP
    v_priority := NULL;
    IF s.FREE_MB < v_small THEN
      v_priority := 1;
      v_text := 'Tablespace ' || s.TABLESPACE_NAME || ' has less than ' || v_small || ' MB free';
    ELSIF s.FREE_MB < v_large THEN
      v_priority := 2;
      v_text := 'Tablespace ' || s.TABLESPACE_NAME || ' has less than ' || v_large || ' MB free';
    END IF;
    IF v_priority IS NOT NULL THEN
      SELECT COUNT(*) INTO v_open FROM QUVO_UTIL.RUVU_WARNING
       WHERE MESSTYPE = 'TS_FREESPACE' AND MESSTXT = v_text AND READDATE IS NULL AND DELETED = 'N';
      IF v_open = 0 THEN
        INSERT INTO QUVO_UTIL.RUVU_WARNING (MESSTYPE, WRITEDATE, PRIORITY, DELETED, MESSTXT)
          VALUES ('TS_FREESPACE', SYSDATE, v_priority, 'N', v_text);
      END IF;
    END IF;
  END LOOP;
  INSERT INTO QUVO_UTIL.RUVU_TRANS (WRITEDATE, SID, SERIAL, USERNAME, OSUSER, MACHINE, STARTTIME, TABLES)
    SELECT SYSDATE, SID, SERIAL#, USERNAME, OSUSER, MACHINE, LOGON_TIME, 'waits for a lock'
      FROM V$SESSION WHERE LOCKWAIT IS NOT NULL AND USERNAME IS NOT NULL;
  COMMIT;
END;
/
-- The table-size window submits its job without the owner.
CREATE OR REPLACE PUBLIC SYNONYM QUVO_DT_COUNT FOR QUVO_UTIL.QUVO_DT_COUNT;
