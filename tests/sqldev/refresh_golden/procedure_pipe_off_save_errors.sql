CREATE OR REPLACE PROCEDURE REFRESH_PRICES IS
  CURSOR cPrava is select * from ZELK.PRICE_LIST_CENTRAL@LOOPBACK;
  rS ZELK.PRICE_LIST_CENTRAL@LOOPBACK%ROWTYPE;
 CURSOR cOrig(sUnique1 NUMBER) is select * from ZELK.PRICE_LIST
    where ITEM_ID=sUnique1 for update;
  rD ZELK.PRICE_LIST%ROWTYPE;
 CURSOR cOrigDelete is select * from ZELK.PRICE_LIST for update;
 CURSOR cPravaDelete(sUnique1 NUMBER) is select * from ZELK.PRICE_LIST_CENTRAL@LOOPBACK
    where ITEM_ID=sUnique1 for update;
  popr INTEGER:=0;
  ni INTEGER:=0;
  st INTEGER:=0;
  pipe INTEGER;
  stDel INTEGER:=0;
  stDelNe INTEGER:=0;
  intSt INTEGER:=0;
  rt INTEGER;
  iError INTEGER:=0;

  PROCEDURE f_error(type CHAR,cont CHAR) IS
  BEGIN
    insert into quvo_util.quvo_err (error_type,error_cont) values (type,cont);
  END;

BEGIN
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
            f_error('UNIQUE+',substr(to_char(rS.ITEM_ID)||'    '||SQLERRM,1,95));
      END;
    END if;
    close cOrig;
    IF intST=100 THEN 
       intST:=1;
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
    ELSE 
       intST:=intst+1; 
    END if; 
    open cPravaDelete(rD.ITEM_ID);
    FETCH cPravaDelete INTO rS;
    IF cPravaDelete%NOTFOUND THEN
      BEGIN
        DELETE ZELK.PRICE_LIST where current of cOrigDelete;
        stDel:=stDel+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
         f_error('DELETE',substr(to_char(rD.ITEM_ID)||'    '||SQLERRM,1,95));
      END;
    END if;
    close cPravaDelete;
  END loop;
  close cOrigDelete;
  dbms_output.put_line('ZELK.PRICE_LIST'||'  '||'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));
  f_error('ZELK.PRICE_LIST','ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));
  END;