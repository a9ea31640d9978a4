-- Procedures and functions of a schema; see tables.sql for the schema.
select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as PROC_NAME,
       case when o.type in ('P', 'PC', 'X') then 0 else 1 end as PROC_TYPE,
       case when o.is_ms_shipped = 1 then 2 else 0 end as PROC_SCOPE
  from sys.all_objects o join sys.schemas s on s.schema_id = o.schema_id
 where o.type in ('P', 'PC', 'X', 'FN', 'FS', 'FT', 'IF', 'TF', 'AF')
   and s.name = coalesce(nullif(:SCHEMA, ''), schema_name())
   and (o.is_ms_shipped = 1)      --? system
   and not (o.is_ms_shipped = 1)  --? user
 order by o.name
