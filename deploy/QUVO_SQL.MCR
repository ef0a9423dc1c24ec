#`
select * from :?
#~
where rownum <= 100
/Count rows of a table
select count(*)
  from :?
/Sessions of application users
select sid, serial#, username, program, status
  from v$session
 where username is not null
 order by username
/Invalid objects
select owner, object_type, object_name
  from all_objects
 where status = 'INVALID'
 order by owner, object_type, object_name
/Columns of a table
select column_name, data_type, data_length, nullable
  from all_tab_columns
 where table_name = upper(':?')
 order by column_id
