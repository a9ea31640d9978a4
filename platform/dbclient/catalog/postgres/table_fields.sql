-- The columns of every table (or of one) of a schema; see tables.sql for the schema.
-- There is no order by: the client puts the rows in table name ("C" collation, as names
-- sort) then position order, for less than the server takes to sort the whole wide rows.
-- Names go out as they are: a cast to text costs the server a copy of every name.
-- The catalog and schema names come once, on a first row without a table name, not
-- again on each of the thousands of column rows, and the four yes-or-no properties
-- come as the bits of one number (1 nullable, 2 default, 4 auto-increment, 8 fixed
-- length): each value on a row costs the client as much as a row of its own does.
with s as (
  select x.oid, cast(x.nspname as text) as nspname from pg_catalog.pg_namespace x
   where x.nspname = coalesce(
           (select cast(y.nspname as text) from pg_catalog.pg_namespace y where y.nspname = cast(:SCHEMA as text)),
           (select min(cast(y.nspname as text)) from pg_catalog.pg_namespace y
             where lower(y.nspname) = lower(cast(:SCHEMA as text)) having count(*) = 1),
           case when cast(:SCHEMA as text) = '' then current_schema() end))
select cast(current_database() as text) as catalog_name, s.nspname as schema_name, null as table_name,
       null as column_name, null as column_position, null as column_typename, null as column_length,
       null as column_precision, null as column_scale, null as column_flags
  from s
union all
select null, null, c.relname, a.attname,
       a.attnum as column_position, t.typname as column_typename,
       case when t.typname in ('varchar', 'bpchar') and a.atttypmod >= 4 then a.atttypmod - 4
            when t.typname = 'name' then 63 else 0 end as column_length,
       case when t.typname = 'numeric' and a.atttypmod >= 4 then ((a.atttypmod - 4) >> 16) & 65535
            else 0 end as column_precision,
       case when t.typname = 'numeric' and a.atttypmod >= 4 then (a.atttypmod - 4) & 65535
            else 0 end as column_scale,
       case when a.attnotnull then 0 else 1 end
         + case when a.atthasdef then 2 else 0 end
         -- A default counts as auto-increment when it starts with a call of nextval.
         -- Deparsing a default is costly (milliseconds per thousand columns): only one
         -- that calls nextval at all is deparsed. The look-up is a subquery of the
         -- columns that have a default, not a join: the planner's guess of the column
         -- count (a few hundred for a schema of 50,000 columns whose catalog statistics
         -- predate its tables) made it join pg_attrdef by sorting or by a probe a
         -- column; a subquery leaves it one pass over pg_attrdef into a hash table, or
         -- an index probe a defaulted column where that table would not fit.
         + case when a.attidentity <> '' then 4
                when not a.atthasdef then 0
                when exists (select from pg_catalog.pg_attrdef d
                              where d.adrelid = a.attrelid and d.adnum = a.attnum
                                and case when strpos(cast(d.adbin as text),
                                                     ' :funcid ' || cast(cast(cast('pg_catalog.nextval(regclass)'
                                                                                   as regprocedure) as oid) as text)
                                                     || ' ') = 0 then false
                                         else pg_catalog.pg_get_expr(d.adbin, d.adrelid) like 'nextval(%' end)
                  then 4
                else 0 end
         + case when t.typname = 'bpchar' then 8 else 0 end as column_flags
  from pg_catalog.pg_attribute a
  join pg_catalog.pg_class c on c.oid = a.attrelid
  join s on s.oid = c.relnamespace
  join pg_catalog.pg_type t on t.oid = a.atttypid
 where a.attnum > 0 and not a.attisdropped
   and c.relkind in ('r', 'p', 'f', 'v', 'm')  --? tables views
   and c.relkind in ('r', 'p', 'f')            --? tables !views
   and c.relkind in ('v', 'm')                 --? views !tables
   and c.relkind in ('')                       --? !tables !views
   and c.relname = :OBJECT  --? object
