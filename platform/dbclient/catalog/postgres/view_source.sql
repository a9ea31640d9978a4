-- The source of a view; see tables.sql for the schema.
select pg_catalog.pg_get_viewdef(c.oid, true)
  from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace
 where n.nspname = coalesce(
         (select cast(x.nspname as text) from pg_catalog.pg_namespace x where x.nspname = cast(:SchemaName as text)),
         (select min(cast(x.nspname as text)) from pg_catalog.pg_namespace x
           where lower(x.nspname) = lower(cast(:SchemaName as text)) having count(*) = 1),
         case when cast(:SchemaName as text) = '' then current_schema() end)
   and c.relname = :Name and c.relkind in ('v', 'm')
