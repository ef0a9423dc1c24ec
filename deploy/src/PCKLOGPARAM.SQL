CREATE OR REPLACE PACKAGE ZELK.PCKLOGPARAM IS
  -- Sets (or, with an empty value, clears) the application user of this session.
  PROCEDURE InitParam(p_user IN VARCHAR2);
  -- The application user of this session; NULL when none was set.
  FUNCTION getUser RETURN VARCHAR2;
  -- 'D' when this session may switch the large rollback segment, else 'N': a session without
  -- an application user (the administrator's own tool) or one whose application user is an
  -- enabled application administrator.
  FUNCTION CanUseLargeRB RETURN VARCHAR2;
END PCKLOGPARAM;
/
CREATE OR REPLACE PACKAGE BODY ZELK.PCKLOGPARAM IS
  g_user VARCHAR2(10);

  PROCEDURE InitParam(p_user IN VARCHAR2) IS
  BEGIN
    g_user := UPPER(TRIM(p_user));
  END;

  FUNCTION getUser RETURN VARCHAR2 IS
  BEGIN
    RETURN g_user;
  END;

  FUNCTION CanUseLargeRB RETURN VARCHAR2 IS
    v_admins NUMBER;
  BEGIN
    IF g_user IS NULL THEN
      RETURN 'D';
    END IF;
    SELECT COUNT(*) INTO v_admins FROM ZELK.REVU_USERS
     WHERE UPPER(USERDEF1) = g_user AND USERADMI = 1 AND USERENAB = 1;
    IF v_admins > 0 THEN
      RETURN 'D';
    END IF;
    RETURN 'N';
  END;
END PCKLOGPARAM;
/
