-- Sequences of a schema; see tables.sql for the schema. Sequences behind identity
-- columns belong to their column, not to the schema.
select current_database() as catalog_name, n.nspname as schema_name, c.relname as generator_name,
       case when n.nspname in ('pg_catalog', 'information_schema') then 2 else 0 end as generator_scope
  from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace
 where c.relkind = 'S'
   and n.nspname = coalesce(
         (select cast(x.nspname as text) from pg_catalog.pg_namespace x where x.nspname = cast(:SCHEMA as text)),
         (select min(cast(x.nspname as text)) from pg_catalog.pg_namespace x
           where lower(x.nspname) = lower(cast(:SCHEMA as text)) having count(*) = 1),
         case when cast(:SCHEMA as text) = '' then current_schema() end)
   and n.nspname in ('pg_catalog', 'information_schema')        --? system
   and not (n.nspname in ('pg_catalog', 'information_schema'))  --? user
   and not exists (select 1 from pg_catalog.pg_depend dp
                    where dp.classid = 'pg_catalog.pg_class'::regclass and dp.objid = c.oid and dp.deptype = 'i')
 order by c.relname
