-- The statement that recreates a function; see procedure_source.sql.
select concat('CREATE FUNCTION `', replace(r.ROUTINE_SCHEMA, '`', '``'), '`.`', replace(r.ROUTINE_NAME, '`', '``'), '`(',
              coalesce((select group_concat(concat('`', replace(p.PARAMETER_NAME, '`', '``'), '` ',
                                                   p.DTD_IDENTIFIER) order by p.ORDINAL_POSITION separator ', ')
                          from information_schema.PARAMETERS p
                         where p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA and p.SPECIFIC_NAME = r.SPECIFIC_NAME
                           and p.ROUTINE_TYPE = 'FUNCTION' and p.ORDINAL_POSITION > 0), ''),
              ') RETURNS ', r.DTD_IDENTIFIER, '\n', case when r.IS_DETERMINISTIC = 'YES' then 'DETERMINISTIC ' else '' end,
              r.SQL_DATA_ACCESS, ' SQL SECURITY ', r.SECURITY_TYPE, '\n', r.ROUTINE_DEFINITION)
  from information_schema.ROUTINES r
 where r.ROUTINE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database())
   and r.ROUTINE_NAME = :Name and r.ROUTINE_TYPE = 'FUNCTION'
