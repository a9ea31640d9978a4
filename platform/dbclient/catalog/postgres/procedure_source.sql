-- The source of a procedure; see tables.sql for the schema.
select pg_catalog.pg_get_functiondef(p.oid)
  from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace
 where n.nspname = coalesce(
         (select cast(x.nspname as text) from pg_catalog.pg_namespace x where x.nspname = cast(:SchemaName as text)),
         (select min(cast(x.nspname as text)) from pg_catalog.pg_namespace x
           where lower(x.nspname) = lower(cast(:SchemaName as text)) having count(*) = 1),
         case when cast(:SchemaName as text) = '' then current_schema() end)
   and p.proname = :Name and p.prokind = 'p'
 order by p.oid
