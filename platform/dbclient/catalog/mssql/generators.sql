-- Sequences of a schema; see tables.sql for the schema.
select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as GENERATOR_NAME,
       case when o.is_ms_shipped = 1 then 2 else 0 end as GENERATOR_SCOPE
  from sys.sequences o join sys.schemas s on s.schema_id = o.schema_id
 where s.name = coalesce(nullif(:SCHEMA, ''), schema_name())
   and (o.is_ms_shipped = 1)      --? system
   and not (o.is_ms_shipped = 1)  --? user
 order by o.name
