-- The key columns of a table's indexes (or of one index); see tables.sql for the schema.
select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as TABLE_NAME, i.name as INDEX_NAME,
       c.name as COLUMN_NAME, ic.key_ordinal as COLUMN_POSITION,
       case when ic.is_descending_key = 1 then 'D' else 'A' end as SORT_ORDER,
       i.filter_definition as FILTER
  from sys.index_columns ic join sys.indexes i on i.object_id = ic.object_id and i.index_id = ic.index_id
  join sys.all_columns c on c.object_id = ic.object_id and c.column_id = ic.column_id
  join sys.all_objects o on o.object_id = i.object_id join sys.schemas s on s.schema_id = o.schema_id
 where ic.key_ordinal > 0 and s.name = coalesce(nullif(:SCHEMA, ''), schema_name()) and o.name = :TABLE
   and i.name = :OBJECT  --? index
 order by i.name, ic.key_ordinal
