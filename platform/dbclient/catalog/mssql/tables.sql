-- Tables and views of a schema; an empty schema is the login's default one.
select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as TABLE_NAME,
       case when o.type = 'V' then 2 else 1 end as TABLE_TYPE,
       case when o.is_ms_shipped = 1 then 2 else 0 end as TABLE_SCOPE
  from sys.all_objects o join sys.schemas s on s.schema_id = o.schema_id
 where s.name = coalesce(nullif(:SCHEMA, ''), schema_name())
   and o.type in ('U', 'V')  --? tables views
   and o.type in ('U')       --? tables !views
   and o.type in ('V')       --? views !tables
   and o.type in ('')        --? !tables !views
   and (o.is_ms_shipped = 1)      --? system
   and not (o.is_ms_shipped = 1)  --? user
   and o.name = :OBJECT  --? object
 order by s.name, o.name
