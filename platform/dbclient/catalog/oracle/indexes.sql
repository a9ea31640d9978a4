-- The indexes of every table (or of one) of a schema; see tables.sql for the schema.
select null as CATALOG_NAME, i.table_owner as SCHEMA_NAME, i.table_name as TABLE_NAME,
       i.index_name as INDEX_NAME, c.constraint_name as CONSTRAINT_NAME,
       case when c.constraint_type = 'P' then 2 when i.uniqueness = 'UNIQUE' then 1 else 0 end as INDEX_TYPE
  from all_indexes i left join all_constraints c on c.owner = i.owner and c.index_name = i.index_name
        and c.constraint_type in ('P', 'U')
 where i.table_owner = coalesce(:SCHEMA, sys_context('USERENV', 'CURRENT_SCHEMA'))
   and i.table_name = :OBJECT  --? object
 order by 3, 4
