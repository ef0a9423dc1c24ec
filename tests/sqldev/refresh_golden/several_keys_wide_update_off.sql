DECLARE
  CURSOR cPrava is select * from PORVIK.STOCK_OLD;
  rS PORVIK.STOCK_OLD%ROWTYPE;
 CURSOR cOrig(sUnique1 CHAR,sUnique2 DATE,sUnique3 NUMBER) is select * from PORVIK.STOCK
    where WH=sUnique1 and DAY=sUnique2 and ART=sUnique3 for update;
  rD PORVIK.STOCK%ROWTYPE;
 CURSOR cOrigDelete is select * from PORVIK.STOCK for update;
 CURSOR cPravaDelete(sUnique1 CHAR,sUnique2 DATE,sUnique3 NUMBER) is select * from PORVIK.STOCK_OLD
    where WH=sUnique1 and DAY=sUnique2 and ART=sUnique3 for update;
  popr INTEGER:=0;
  ni INTEGER:=0;
  st INTEGER:=0;
  pipe INTEGER;
  stDel INTEGER:=0;
  stDelNe INTEGER:=0;
  intSt INTEGER:=0;
  rt INTEGER;
  iError INTEGER:=0;
  dovoliUpdate BOOLEAN:=false;
BEGIN
  Pipe:=dbms_pipe.create_pipe('REFRESH',20000);
  dbms_pipe.purge('REFRESH');
  dbms_pipe.reset_buffer;
  rt:=dbms_pipe.send_message('REFRESH');
  LOCK TABLE PORVIK.STOCK IN EXCLUSIVE MODE NOWAIT;
  open cPrava;
  LOOP
    FETCH cPrava into rS;
    EXIT when cPrava%NOTFOUND;
    st:=st+1;
    open cOrig(rS.WH,rS.DAY,rS.ART);
    FETCH cOrig INTO rD;
    IF cOrig%FOUND THEN
      null;
    ELSE 
      BEGIN
       INSERT INTO PORVIK.STOCK
              (DATUMIPL,WH,DAY,ART,Q1,Q2,
       Q3,Q4,USER_IPL)
    values 
     (rS.DATUMIPL,rS.WH,rS.DAY,rS.ART,rS.Q1,rS.Q2,
       rS.Q3,rS.Q4,rS.USER_IPL);
        ni:=ni+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            sendtoPipe('REFRESH','# ?+'||substr(rS.WH||'  '||to_char(rS.DAY)||'  '||to_char(rS.ART)||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');
      END;
    END if;
    close cOrig;
    IF intST=100 THEN 
       intST:=1;
       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?');
    ELSE 
       intST:=intst+1; 
    END if; 
  END LOOP;
  close cPrava;

  -- DELETE
  open cOrigDelete;
  intST:=1;
  LOOP
    FETCH cOrigDelete INTO rD;
    EXIT WHEN cOrigDelete%NOTFOUND;
    st:=st+1;
    IF intST=100 THEN 
       intST:=1;
       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?D'||to_char(stDel)||'?');
    ELSE 
       intST:=intst+1; 
    END if; 
    open cPravaDelete(rD.WH,rD.DAY,rD.ART);
    FETCH cPravaDelete INTO rS;
    IF cPravaDelete%NOTFOUND THEN
      BEGIN
        DELETE PORVIK.STOCK where current of cOrigDelete;
        stDel:=stDel+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            sendtoPipe('REFRESH','# ?-'||substr(rD.WH||'  '||to_char(rD.DAY)||'  '||to_char(rD.ART)||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');
      END;
    END if;
    close cPravaDelete;
  END loop;
  close cOrigDelete;
  sendtoPipe('REFRESH','#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||to_char(stDel)||'?');
  END;