-- The indexes of every table (or of one) of a database; see tables.sql for the schema.
-- Only primary keys.
select s.TABLE_SCHEMA as CATALOG_NAME, s.TABLE_NAME, s.INDEX_NAME,
       case when s.NON_UNIQUE = 0 then s.INDEX_NAME end as CONSTRAINT_NAME,
       case when s.INDEX_NAME = 'PRIMARY' then 2 when s.NON_UNIQUE = 0 then 1 else 0 end as INDEX_TYPE
  from information_schema.STATISTICS s
 where s.SEQ_IN_INDEX = 1 and s.TABLE_SCHEMA = coalesce(nullif(nullif(:SCHEMA, ''), '*'), database())
   and s.INDEX_NAME = 'PRIMARY'
   and s.TABLE_NAME = :OBJECT  --? object
 order by s.TABLE_NAME, s.INDEX_NAME
