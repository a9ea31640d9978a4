-- Tables and views of a database. The engine has no schemas: the schema names another
-- database, and empty or "*" (the single schema the model gives such an engine) is the
-- current one.
select t.TABLE_SCHEMA as CATALOG_NAME, t.TABLE_NAME,
       case when t.TABLE_TYPE in ('VIEW', 'SYSTEM VIEW') then 2 else 1 end as TABLE_TYPE,
       case when t.TABLE_SCHEMA in ('mysql', 'information_schema', 'performance_schema', 'sys') then 2 else 0 end
         as TABLE_SCOPE
  from information_schema.TABLES t
 where t.TABLE_SCHEMA = coalesce(nullif(nullif(:SCHEMA, ''), '*'), database())
   and t.TABLE_TYPE in ('BASE TABLE', 'SYSTEM VERSIONED', 'VIEW', 'SYSTEM VIEW')  --? tables views
   and t.TABLE_TYPE in ('BASE TABLE', 'SYSTEM VERSIONED')                         --? tables !views
   and t.TABLE_TYPE in ('VIEW', 'SYSTEM VIEW')                                    --? views !tables
   and t.TABLE_TYPE in ('')                                                       --? !tables !views
   and (t.TABLE_SCHEMA in ('mysql', 'information_schema', 'performance_schema', 'sys'))      --? system
   and not (t.TABLE_SCHEMA in ('mysql', 'information_schema', 'performance_schema', 'sys'))  --? user
   and t.TABLE_NAME = :OBJECT  --? object
 order by t.TABLE_NAME
