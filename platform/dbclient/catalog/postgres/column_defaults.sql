-- The columns of one table that have a default or number themselves: the default as the
-- server deparses it, and the kind of running number. A serial is a nextval default where
-- the column owns a sequence.
-- The expression of a generated column is no default and stays out.
select cast(a.attname as text) as column_name,
       case when a.attgenerated = '' then pg_catalog.pg_get_expr(d.adbin, d.adrelid) end as column_default,
       case when a.attidentity = 'a' then 'identity always'
            when a.attidentity = 'd' then 'identity by default'
            when a.attgenerated = '' and pg_catalog.pg_get_expr(d.adbin, d.adrelid) like 'nextval(%'
                 and pg_catalog.pg_get_serial_sequence(cast(cast(c.oid as regclass) as text),
                                                       cast(a.attname as text)) is not null
                 then 'serial' end as running_number
  from pg_catalog.pg_attribute a
  join pg_catalog.pg_class c on c.oid = a.attrelid
  join pg_catalog.pg_namespace n on n.oid = c.relnamespace
  left join pg_catalog.pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
 where a.attnum > 0 and not a.attisdropped and (d.adbin is not null or a.attidentity <> '')
   and n.nspname = coalesce(
         (select cast(x.nspname as text) from pg_catalog.pg_namespace x where x.nspname = cast(:SchemaName as text)),
         (select min(cast(x.nspname as text)) from pg_catalog.pg_namespace x
           where lower(x.nspname) = lower(cast(:SchemaName as text)) having count(*) = 1),
         case when cast(:SchemaName as text) = '' then current_schema() end)
   and c.relname = :TableName
 order by a.attnum
