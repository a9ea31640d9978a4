-- Procedures and functions of a database; see tables.sql for the schema.
select r.ROUTINE_SCHEMA as CATALOG_NAME, r.ROUTINE_NAME as PROC_NAME,
       case when r.ROUTINE_TYPE = 'PROCEDURE' then 0 else 1 end as PROC_TYPE,
       case when r.ROUTINE_SCHEMA in ('mysql', 'information_schema', 'performance_schema', 'sys') then 2 else 0 end
         as PROC_SCOPE
  from information_schema.ROUTINES r
 where r.ROUTINE_TYPE in ('PROCEDURE', 'FUNCTION')
   and r.ROUTINE_SCHEMA = coalesce(nullif(nullif(:SCHEMA, ''), '*'), database())
   and (r.ROUTINE_SCHEMA in ('mysql', 'information_schema', 'performance_schema', 'sys'))      --? system
   and not (r.ROUTINE_SCHEMA in ('mysql', 'information_schema', 'performance_schema', 'sys'))  --? user
 order by r.ROUTINE_NAME
