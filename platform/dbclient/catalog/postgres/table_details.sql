-- What a table script needs of one table beyond its column list, key and indexes. Rows
-- with a column_name: every column, with its whole type and what else it has beyond
-- name, default and running number. Rows with an index_name: the indexes of unique and
-- exclusion constraints, with the constraint's definition. A row with a table_kind: an
-- unlogged table. The names of types, sequences and collations are quoted by the server
-- where they need it.
-- type_text: the type as the server writes it (format_type: "name", "char", bit(5),
--   timestamp(3) with time zone, interval day to second(2)); a type that does not live in
--   pg_catalog qualified by its schema (an enum, a domain such as
--   information_schema.character_data), as an array's element type is.
-- identity_options, sequence_options: the options of the sequence that differ from what
--   a sequence made without options gets.
-- default_sequence: a sequence the default draws from that the column does not own, spelled
--   as the default's own text spells it.
-- index_definition: for an index of its own (no key's) that its column names, descending
--   columns and condition do not describe (another access method, an expression,
--   INCLUDE columns, NULLS FIRST or LAST against the order's default, an operator class or
--   collation not the column's, storage parameters), what follows the table's name in
--   pg_get_indexdef: the server's own form, where the script names index and table.
with rel as (
  select c.oid from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace
   where n.nspname = coalesce(
           (select cast(y.nspname as text) from pg_catalog.pg_namespace y where y.nspname = cast(:SchemaName as text)),
           (select min(cast(y.nspname as text)) from pg_catalog.pg_namespace y
             where lower(y.nspname) = lower(cast(:SchemaName as text)) having count(*) = 1),
           case when cast(:SchemaName as text) = '' then current_schema() end)
     and c.relname = :TableName and c.relkind in ('r', 'p', 'f')),
x as (
  select a.attname, a.attnum, a.atttypid, a.atttypmod, a.attndims, a.attgenerated, a.attidentity,
         a.attcollation, t.typname, t.typcategory, t.typelem, t.typcollation, tn.nspname as typschema,
         et.typname as elemname, en.nspname as elemschema, c.oid as reloid, d.oid as defoid,
         pg_catalog.pg_get_expr(d.adbin, d.adrelid) as expr,
         case when a.attidentity <> '' or a.atthasdef
              then pg_catalog.pg_get_serial_sequence(cast(cast(c.oid as regclass) as text), cast(a.attname as text))
         end as ownseq
    from pg_catalog.pg_attribute a
    join rel on rel.oid = a.attrelid
    join pg_catalog.pg_class c on c.oid = a.attrelid
    join pg_catalog.pg_type t on t.oid = a.atttypid
    join pg_catalog.pg_namespace tn on tn.oid = t.typnamespace
    left join pg_catalog.pg_type et on et.oid = t.typelem and t.typcategory = 'A'
    left join pg_catalog.pg_namespace en on en.oid = et.typnamespace
    left join pg_catalog.pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
   where a.attnum > 0 and not a.attisdropped),
y as (
  select x.*,
         (select cast(cast(q.oid as regclass) as text) from pg_catalog.pg_depend p
            join pg_catalog.pg_class q on q.oid = p.refobjid and q.relkind = 'S'
           where p.classid = cast('pg_catalog.pg_attrdef' as regclass) and p.objid = x.defoid
             and p.refclassid = cast('pg_catalog.pg_class' as regclass)
             and x.attgenerated = '' and x.ownseq is null
           limit 1) as defseq
    from x),
z as (
  select y.*,
         -- the options of the identity's sequence, or of the default's
         (select concat_ws(' ',
                   case when s.seqstart <> case when s.seqincrement > 0 then s.seqmin else s.seqmax end
                        then 'start with ' || s.seqstart end,
                   case when s.seqincrement <> 1 then 'increment by ' || s.seqincrement end,
                   case when s.seqmin <> case when s.seqincrement > 0 then 1
                                              when s.seqtypid = cast('int2' as regtype) then -32768
                                              when s.seqtypid = cast('int4' as regtype) then -2147483648
                                              else -9223372036854775808 end
                        then 'minvalue ' || s.seqmin end,
                   case when s.seqmax <> case when s.seqincrement < 0 then -1
                                              when s.seqtypid = cast('int2' as regtype) then 32767
                                              when s.seqtypid = cast('int4' as regtype) then 2147483647
                                              else 9223372036854775807 end
                        then 'maxvalue ' || s.seqmax end,
                   case when s.seqcache <> 1 then 'cache ' || s.seqcache end,
                   case when s.seqcycle then 'cycle' end)
            from pg_catalog.pg_sequence s
           where s.seqrelid = case when y.attidentity <> '' then cast(y.ownseq as regclass)
                                   else cast(y.defseq as regclass) end) as seqoptions,
         (select case when s.seqtypid <> cast('int8' as regtype)
                      then 'as ' || pg_catalog.format_type(s.seqtypid, null) end
            from pg_catalog.pg_sequence s where y.defseq is not null and s.seqrelid = cast(y.defseq as regclass))
           as seqtype
    from y)
select cast(z.attname as text) as column_name, null as index_name, null as key_kind, null as key_definition,
       null as index_definition,
       case when z.typcategory = 'A' and z.elemschema <> 'pg_catalog'
              then quote_ident(z.elemschema) || '.' || quote_ident(z.elemname) || '[]'
            when z.typcategory <> 'A' and z.typschema <> 'pg_catalog'
              then quote_ident(z.typschema) || '.' || quote_ident(z.typname)
                   || coalesce(substring(pg_catalog.format_type(z.atttypid, z.atttypmod) from '(\(.*\))$'), '')
            else pg_catalog.format_type(z.atttypid, z.atttypmod)
       end as type_text,
       case when z.attgenerated = 's' then z.expr end as generated_expression,
       case when z.attgenerated = 's' then 'S' end as generated_kind,
       case when z.attidentity <> '' then nullif(z.seqoptions, '') end as identity_options,
       z.defseq as default_sequence,
       case when z.defseq is not null then nullif(concat_ws(' ', z.seqtype, nullif(z.seqoptions, '')), '') end
         as sequence_options,
       case when z.attcollation <> 0 and z.attcollation <> z.typcollation
            then (select quote_ident(cn.nspname) || '.' || quote_ident(co.collname)
                    from pg_catalog.pg_collation co join pg_catalog.pg_namespace cn on cn.oid = co.collnamespace
                   where co.oid = z.attcollation) end as collation_name,
       null as table_kind
  from z
union all
select null, cast(ic.relname as text), case k.contype when 'u' then 'UNIQUE' else 'EXCLUDE' end,
       pg_catalog.pg_get_constraintdef(k.oid), null, null, null, null, null, null, null, null, null
  from pg_catalog.pg_constraint k
  join rel on rel.oid = k.conrelid
  join pg_catalog.pg_class ic on ic.oid = k.conindid
 where k.contype in ('u', 'x')
union all
-- The server's form is kept where it differs from the one the column list gives: that
-- form, in the server's words, is " USING btree (a, b DESC) WHERE (<condition>)".
select null, i.index_name, null, null, i.tail, null, null, null, null, null, null, null, null
  from (select cast(ic.relname as text) as index_name,
               case when starts_with(d.def, d.head || d.tab) then substr(d.def, length(d.head || d.tab) + 1)
                    when starts_with(d.def, d.head || 'ONLY ' || d.tab)
                      then substr(d.def, length(d.head || 'ONLY ' || d.tab) + 1)
               end as tail,
               ' USING btree ('
                 || (select case when bool_and(a.attname is not null)
                                 then string_agg(quote_ident(a.attname)
                                                   || case when (x.indoption[k.k - 1] & 1) = 1 then ' DESC' else '' end,
                                                 ', ' order by k.k) end
                       from generate_series(1, cast(x.indnkeyatts as integer)) as k(k)
                       left join pg_catalog.pg_attribute a
                              on a.attrelid = x.indrelid and a.attnum = x.indkey[k.k - 1] and x.indkey[k.k - 1] <> 0)
                 || ')' || coalesce(' WHERE ' || pg_catalog.pg_get_expr(x.indpred, x.indrelid), '') as columnform
          from pg_catalog.pg_index x
          join rel on rel.oid = x.indrelid
          join pg_catalog.pg_class ic on ic.oid = x.indexrelid
          join pg_catalog.pg_class t on t.oid = x.indrelid
          join pg_catalog.pg_namespace n on n.oid = t.relnamespace
          cross join lateral (select pg_catalog.pg_get_indexdef(x.indexrelid) as def,
                                     'CREATE ' || case when x.indisunique then 'UNIQUE ' else '' end || 'INDEX '
                                       || quote_ident(ic.relname) || ' ON ' as head,
                                     quote_ident(n.nspname) || '.' || quote_ident(t.relname) as tab) as d
         where not x.indisprimary
           and not exists (select 1 from pg_catalog.pg_constraint k
                            where k.conindid = x.indexrelid and k.conrelid = x.indrelid
                              and k.contype in ('p', 'u', 'x'))) as i
 where i.tail is not null and i.tail is distinct from i.columnform
union all
-- An unlogged table writes no WAL and is emptied after a crash: rebuilt as an ordinary one
-- it would be another kind of table.
select null, null, null, null, null, null, null, null, null, null, null, null, 'UNLOGGED'
  from pg_catalog.pg_class c
  join rel on rel.oid = c.oid
 where c.relpersistence = 'u'
