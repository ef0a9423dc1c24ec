-- The application's log folder inside the instance folder, as the directory object QUVO_LOG
-- that LogDirPath names, and sample log files of the kinds LONG and SHORT for the current
-- month: entries are "##" lines (day, time/user/action/seconds) followed by their description.
CREATE OR REPLACE DIRECTORY QUVO_LOG AS '&INSTANCE_DIR/log';
GRANT READ ON DIRECTORY QUVO_LOG TO ZELK;
UPDATE ZELK.PR107PAR SET VAL1_107 = 'QUVO_LOG' WHERE ATTR_007 = 'LogDirPath';
COMMIT;
DECLARE
  PROCEDURE writeLog(p_kind IN VARCHAR2, p_lines IN VARCHAR2) IS
    v_file UTL_FILE.FILE_TYPE;
    v_rest VARCHAR2(4000) := p_lines;
    v_end  PLS_INTEGER;
  BEGIN
    v_file := UTL_FILE.FOPEN('QUVO_LOG', p_kind || TO_CHAR(SYSDATE, 'YYYYMM') || '.log', 'w');
    LOOP
      v_end := INSTR(v_rest, '|');
      EXIT WHEN NVL(v_end, 0) = 0;
      UTL_FILE.PUT_LINE(v_file, SUBSTR(v_rest, 1, v_end - 1));
      v_rest := SUBSTR(v_rest, v_end + 1);
    END LOOP;
    UTL_FILE.FCLOSE(v_file);
  END;
BEGIN
  writeLog('LONG', 'Application log started|'
    || '##01 07:58:12/DEMO_ADMIN/LOGIN/2|Station WS01, module FIN 7.2|'
    || '##01 08:15:40/DEMO_CLERK/POSTING/45|Journal 2024/118 posted|Lines: 212|'
    || '##02 09:02:05/DEMO_CLERK/REPORT/130|Balance sheet for the month|Printed to PDF|');
  writeLog('SHORT', '##01 07:58:12/DEMO_ADMIN/LOGIN/2|##01 16:30:01/DEMO_ADMIN/LOGOUT/0|');
END;
/
