-- The columns of every table and view (or of one) of a schema; see tables.sql for the schema.
select null as CATALOG_NAME, c.owner as SCHEMA_NAME, c.table_name as TABLE_NAME,
       c.column_name as COLUMN_NAME, c.column_id as COLUMN_POSITION, c.data_type as COLUMN_TYPENAME,
       coalesce(c.char_length, 0) as COLUMN_LENGTH, coalesce(c.data_precision, 0) as COLUMN_PRECISION,
       coalesce(c.data_scale, 0) as COLUMN_SCALE,
       case when c.nullable = 'Y' then 1 else 0 end as IS_NULLABLE,
       case when c.data_default is null then 0 else 1 end as HAS_DEFAULT,
       case when c.identity_column = 'YES' then 1 else 0 end as IS_AUTOINC,
       case when c.data_type in ('CHAR', 'NCHAR') then 1 else 0 end as IS_FIXED
  from all_tab_cols c
 where c.hidden_column = 'NO' and c.owner = coalesce(:SCHEMA, sys_context('USERENV', 'CURRENT_SCHEMA'))
   and c.table_name = :OBJECT  --? object
 order by c.table_name, c.column_id
