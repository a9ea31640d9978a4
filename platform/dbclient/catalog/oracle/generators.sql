-- Sequences of a schema; see tables.sql for the schema.
select null as CATALOG_NAME, s.sequence_owner as SCHEMA_NAME, s.sequence_name as GENERATOR_NAME,
       case when s.sequence_owner in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS')
            then 2 else 0 end as GENERATOR_SCOPE
  from all_sequences s
 where s.sequence_owner = coalesce(:SCHEMA, sys_context('USERENV', 'CURRENT_SCHEMA'))
   and (s.sequence_owner in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS'))      --? system
   and not (s.sequence_owner in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS'))  --? user
 order by 3
