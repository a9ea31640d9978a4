-- The indexes of every table (or of one) of a schema; see tables.sql for the schema.
-- Only primary keys.
select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as TABLE_NAME, i.name as INDEX_NAME,
       case when i.is_primary_key = 1 or i.is_unique_constraint = 1 then i.name end as CONSTRAINT_NAME,
       case when i.is_primary_key = 1 then 2 when i.is_unique = 1 then 1 else 0 end as INDEX_TYPE
  from sys.indexes i join sys.all_objects o on o.object_id = i.object_id
  join sys.schemas s on s.schema_id = o.schema_id
 where i.index_id > 0 and s.name = coalesce(nullif(:SCHEMA, ''), schema_name())
   and i.is_primary_key = 1
   and o.name = :OBJECT  --? object
 order by o.name, i.name
