-- Tables and views of a schema. The schema is the one of the exact name, else the one
-- schema whose name matches ignoring case (the schema list reports names lower-cased,
-- so "Sales" comes back as "sales"); an empty name is the current schema.
select current_database() as catalog_name, n.nspname as schema_name, c.relname as table_name,
       case when c.relkind in ('v', 'm') then 2 else 1 end as table_type,
       case when n.nspname in ('pg_catalog', 'information_schema') then 2 else 0 end as table_scope
  from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace
 where n.nspname = coalesce(
         (select cast(x.nspname as text) from pg_catalog.pg_namespace x where x.nspname = cast(:SCHEMA as text)),
         (select min(cast(x.nspname as text)) from pg_catalog.pg_namespace x
           where lower(x.nspname) = lower(cast(:SCHEMA as text)) having count(*) = 1),
         case when cast(:SCHEMA as text) = '' then current_schema() end)
   and c.relkind in ('r', 'p', 'f', 'v', 'm')  --? tables views
   and c.relkind in ('r', 'p', 'f')            --? tables !views
   and c.relkind in ('v', 'm')                 --? views !tables
   and c.relkind in ('')                       --? !tables !views
   and n.nspname in ('pg_catalog', 'information_schema')        --? system
   and not (n.nspname in ('pg_catalog', 'information_schema'))  --? user
   and c.relname = :OBJECT  --? object
 order by n.nspname, c.relname
