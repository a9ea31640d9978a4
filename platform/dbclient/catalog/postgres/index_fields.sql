-- The key columns of a table's indexes (or of one index): a column by its name, an
-- expression by its text; see tables.sql for the schema.
select current_database() as catalog_name, n.nspname as schema_name, t.relname as table_name,
       ic.relname as index_name,
       case when x.indkey[k.k - 1] <> 0 then (select a.attname from pg_catalog.pg_attribute a
                                               where a.attrelid = x.indrelid and a.attnum = x.indkey[k.k - 1])
            else pg_catalog.pg_get_indexdef(x.indexrelid, k.k, true) end as column_name,
       k.k as column_position,
       case when (x.indoption[k.k - 1] & 1) = 1 then 'D' else 'A' end as sort_order,
       pg_catalog.pg_get_expr(x.indpred, x.indrelid) as "FILTER"
  from pg_catalog.pg_index x
  join pg_catalog.pg_class ic on ic.oid = x.indexrelid
  join pg_catalog.pg_class t on t.oid = x.indrelid
  join pg_catalog.pg_namespace n on n.oid = t.relnamespace
  cross join lateral generate_series(1, cast(x.indnkeyatts as integer)) as k(k)
 where n.nspname = coalesce(
         (select cast(x.nspname as text) from pg_catalog.pg_namespace x where x.nspname = cast(:SCHEMA as text)),
         (select min(cast(x.nspname as text)) from pg_catalog.pg_namespace x
           where lower(x.nspname) = lower(cast(:SCHEMA as text)) having count(*) = 1),
         case when cast(:SCHEMA as text) = '' then current_schema() end)
   and t.relname = :TABLE
   and ic.relname = :OBJECT  --? index
 order by ic.relname, k.k
