-- Procedures and functions of a schema; see tables.sql for the schema.
select current_database() as catalog_name, n.nspname as schema_name, cast(null as text) as pack_name,
       p.proname as proc_name, cast(null as integer) as overload,
       case when p.prokind = 'p' then 0 else 1 end as proc_type,
       case when n.nspname in ('pg_catalog', 'information_schema') then 2 else 0 end as proc_scope,
       cast(p.pronargs as integer) as in_params, cast(null as integer) as out_params
  from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace
 where p.prokind in ('p', 'f')
   and n.nspname = coalesce(
         (select cast(x.nspname as text) from pg_catalog.pg_namespace x where x.nspname = cast(:SCHEMA as text)),
         (select min(cast(x.nspname as text)) from pg_catalog.pg_namespace x
           where lower(x.nspname) = lower(cast(:SCHEMA as text)) having count(*) = 1),
         case when cast(:SCHEMA as text) = '' then current_schema() end)
   and n.nspname in ('pg_catalog', 'information_schema')        --? system
   and not (n.nspname in ('pg_catalog', 'information_schema'))  --? user
 order by p.proname, p.oid
