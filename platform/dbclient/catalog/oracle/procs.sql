-- Procedures and functions of a schema; see tables.sql for the schema.
select null as CATALOG_NAME, o.owner as SCHEMA_NAME, o.object_name as PROC_NAME,
       case when o.object_type = 'PROCEDURE' then 0 else 1 end as PROC_TYPE,
       case when o.owner in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS') then 2 else 0 end
         as PROC_SCOPE
  from all_objects o
 where o.object_type in ('PROCEDURE', 'FUNCTION') and o.owner = coalesce(:SCHEMA, sys_context('USERENV', 'CURRENT_SCHEMA'))
   and (o.owner in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS'))      --? system
   and not (o.owner in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS'))  --? user
 order by 3
