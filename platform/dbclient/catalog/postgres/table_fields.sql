-- The columns of every table (or of one) of a schema; see tables.sql for the schema.
-- Names go out as text, not as 64-byte name values. There is no order by: the client
-- puts the rows in table name ("C" collation, as names sort) then position order, for
-- less than the server takes to sort the whole wide rows.
-- The catalog and schema names come once, on a first row without a table name, not
-- again on each of the thousands of column rows.
with s as (
  select x.oid, cast(x.nspname as text) as nspname from pg_catalog.pg_namespace x
   where x.nspname = coalesce(
           (select cast(y.nspname as text) from pg_catalog.pg_namespace y where y.nspname = cast(:SCHEMA as text)),
           (select min(cast(y.nspname as text)) from pg_catalog.pg_namespace y
             where lower(y.nspname) = lower(cast(:SCHEMA as text)) having count(*) = 1),
           case when cast(:SCHEMA as text) = '' then current_schema() end))
select cast(current_database() as text) as catalog_name, s.nspname as schema_name, null as table_name,
       null as column_name, null as column_position, null as column_typename, null as column_length,
       null as column_precision, null as column_scale, null as is_nullable, null as has_default,
       null as is_autoinc, null as is_fixed
  from s
union all
select null, null, cast(c.relname as text), cast(a.attname as text),
       a.attnum as column_position, cast(t.typname as text) as column_typename,
       case when t.typname in ('varchar', 'bpchar') and a.atttypmod >= 4 then a.atttypmod - 4
            when t.typname = 'name' then 63 else 0 end as column_length,
       case when t.typname = 'numeric' and a.atttypmod >= 4 then ((a.atttypmod - 4) >> 16) & 65535
            else 0 end as column_precision,
       case when t.typname = 'numeric' and a.atttypmod >= 4 then (a.atttypmod - 4) & 65535
            else 0 end as column_scale,
       case when a.attnotnull then 0 else 1 end as is_nullable,
       case when a.atthasdef then 1 else 0 end as has_default,
       -- Deparsing a default is costly (milliseconds per thousand columns): only one that
       -- calls nextval at all is deparsed to see whether it starts with the call. The
       -- defaults are joined, not looked up one subquery per column: that costs a
       -- schema of a default in every table a third of the whole statement.
       case when a.attidentity <> '' then 1
            when not a.atthasdef or d.adbin is null then 0
            when strpos(cast(d.adbin as text),
                        ' :funcid ' || cast(cast(cast('pg_catalog.nextval(regclass)' as regprocedure) as oid) as text)
                        || ' ') = 0 then 0
            when pg_catalog.pg_get_expr(d.adbin, d.adrelid) like 'nextval(%' then 1 else 0 end as is_autoinc,
       case when t.typname = 'bpchar' then 1 else 0 end as is_fixed
  from pg_catalog.pg_attribute a
  join pg_catalog.pg_class c on c.oid = a.attrelid
  join s on s.oid = c.relnamespace
  join pg_catalog.pg_type t on t.oid = a.atttypid
  left join pg_catalog.pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
 where a.attnum > 0 and not a.attisdropped
   and c.relkind in ('r', 'p', 'f', 'v', 'm')  --? tables views
   and c.relkind in ('r', 'p', 'f')            --? tables !views
   and c.relkind in ('v', 'm')                 --? views !tables
   and c.relkind in ('')                       --? !tables !views
   and c.relname = :OBJECT  --? object
