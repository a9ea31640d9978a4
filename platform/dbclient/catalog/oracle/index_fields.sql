-- The key columns of a table's indexes (or of one index); see tables.sql for the schema.
select null as CATALOG_NAME, ic.table_owner as SCHEMA_NAME, ic.table_name as TABLE_NAME,
       ic.index_name as INDEX_NAME, ic.column_name as COLUMN_NAME, ic.column_position as COLUMN_POSITION,
       case when ic.descend = 'DESC' then 'D' else 'A' end as SORT_ORDER, null as FILTER
  from all_ind_columns ic
  left join all_constraints c on c.owner = ic.index_owner and c.index_name = ic.index_name
        and c.constraint_type = 'P'
 where ic.table_owner = coalesce(:SCHEMA, sys_context('USERENV', 'CURRENT_SCHEMA')) and ic.table_name = :TABLE
   and ic.index_name = :OBJECT  --? index
 order by 4, 6
