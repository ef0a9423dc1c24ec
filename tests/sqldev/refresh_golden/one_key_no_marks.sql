DECLARE
  CURSOR cPrava is select * from ZELK.PRICE_LIST_CENTRAL@LOOPBACK;
  rS ZELK.PRICE_LIST_CENTRAL@LOOPBACK%ROWTYPE;
 CURSOR cOrig(sUnique1 NUMBER) is select * from ZELK.PRICE_LIST
    where ITEM_ID=sUnique1 for update;
  rD ZELK.PRICE_LIST%ROWTYPE;
  popr INTEGER:=0;
  ni INTEGER:=0;
  st INTEGER:=0;
  pipe INTEGER;
  stDel INTEGER:=0;
  stDelNe INTEGER:=0;
  intSt INTEGER:=0;
  rt INTEGER;
  iError INTEGER:=0;
BEGIN
  Pipe:=dbms_pipe.create_pipe('REFRESH',20000);
  dbms_pipe.purge('REFRESH');
  dbms_pipe.reset_buffer;
  rt:=dbms_pipe.send_message('REFRESH');
  LOCK TABLE ZELK.PRICE_LIST IN EXCLUSIVE MODE NOWAIT;
  open cPrava;
  LOOP
    FETCH cPrava into rS;
    EXIT when cPrava%NOTFOUND;
    st:=st+1;
    open cOrig(rS.ITEM_ID);
    FETCH cOrig INTO rD;
    IF cOrig%FOUND THEN
         popr:=popr+1;
         update ZELK.PRICE_LIST set 
         ITEM_ID=rS.ITEM_ID,CODE=rS.CODE,NAME=rS.NAME,
       PRICE=rS.PRICE
         where current of cOrig;
    ELSE 
      BEGIN
       INSERT INTO ZELK.PRICE_LIST
              (ITEM_ID,CODE,NAME,PRICE,DATUMIPL,USER_IPL)
    values 
     (rS.ITEM_ID,rS.CODE,rS.NAME,rS.PRICE,rS.DATUMIPL,rS.USER_IPL);
        ni:=ni+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            sendtoPipe('REFRESH','# ?+'||substr(to_char(rS.ITEM_ID)||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');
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
  sendtoPipe('REFRESH','#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||to_char(stDel)||'?');
  END;