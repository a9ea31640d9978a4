-- Tables and views of a schema; an unset schema is the session's current one.
select null as CATALOG_NAME, o.owner as SCHEMA_NAME, o.table_name as TABLE_NAME, o.table_type as TABLE_TYPE,
       case when o.owner in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS') then 2 else 0 end
         as TABLE_SCOPE
  from (
        select owner, table_name, 1 as table_type from all_tables                --? tables
        union all                                                                 --? tables views
        select owner, view_name, 2 as table_type from all_views                  --? views
        select owner, table_name, 1 as table_type from all_tables where 1 = 0    --? !tables !views
       ) o
 where o.owner = coalesce(:SCHEMA, sys_context('USERENV', 'CURRENT_SCHEMA'))
   and (o.owner in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS'))      --? system
   and not (o.owner in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS'))  --? user
   and o.table_name = :OBJECT  --? object
 order by 2, 3
