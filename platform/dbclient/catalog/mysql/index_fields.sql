-- The key columns of a table's indexes (or of one index); see tables.sql for the schema.
select s.TABLE_SCHEMA as CATALOG_NAME, s.TABLE_NAME, s.INDEX_NAME, s.COLUMN_NAME,
       s.SEQ_IN_INDEX as COLUMN_POSITION, s.COLLATION as SORT_ORDER, null as FILTER
  from information_schema.STATISTICS s
 where s.TABLE_SCHEMA = coalesce(nullif(nullif(:SCHEMA, ''), '*'), database()) and s.TABLE_NAME = :TABLE
   and s.INDEX_NAME = :OBJECT  --? index
 order by s.INDEX_NAME, s.SEQ_IN_INDEX
