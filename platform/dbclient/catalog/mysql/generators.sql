-- Sequences of a database; see tables.sql for the schema.
select t.TABLE_SCHEMA as CATALOG_NAME, t.TABLE_NAME as GENERATOR_NAME,
       case when t.TABLE_SCHEMA in ('mysql', 'information_schema', 'performance_schema', 'sys') then 2 else 0 end
         as GENERATOR_SCOPE
  from information_schema.TABLES t
 where t.TABLE_TYPE = 'SEQUENCE' and t.TABLE_SCHEMA = coalesce(nullif(nullif(:SCHEMA, ''), '*'), database())
   and (t.TABLE_SCHEMA in ('mysql', 'information_schema', 'performance_schema', 'sys'))      --? system
   and not (t.TABLE_SCHEMA in ('mysql', 'information_schema', 'performance_schema', 'sys'))  --? user
 order by t.TABLE_NAME
