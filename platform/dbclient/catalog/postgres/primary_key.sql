-- The indexes of every table (or of one) of a schema; see tables.sql for the schema.
-- Only primary keys.
select current_database() as catalog_name, n.nspname as schema_name, t.relname as table_name,
       ic.relname as index_name, con.conname as constraint_name,
       case when x.indisprimary then 2 when x.indisunique then 1 else 0 end as index_type
  from pg_catalog.pg_index x
  join pg_catalog.pg_class ic on ic.oid = x.indexrelid
  join pg_catalog.pg_class t on t.oid = x.indrelid
  join pg_catalog.pg_namespace n on n.oid = t.relnamespace
  left join pg_catalog.pg_constraint con on con.conindid = x.indexrelid and con.conrelid = x.indrelid
        and con.contype in ('p', 'u', 'x')
 where n.nspname = coalesce(
         (select cast(x.nspname as text) from pg_catalog.pg_namespace x where x.nspname = cast(:SCHEMA as text)),
         (select min(cast(x.nspname as text)) from pg_catalog.pg_namespace x
           where lower(x.nspname) = lower(cast(:SCHEMA as text)) having count(*) = 1),
         case when cast(:SCHEMA as text) = '' then current_schema() end)
   and x.indisprimary
   and t.relname = :OBJECT  --? object
 order by t.relname, ic.relname
