-- The statement that recreates a procedure: its parameters and characteristics come
-- from the catalog around the stored body; see view_source.sql for the schema.
select concat('CREATE PROCEDURE `', replace(r.ROUTINE_SCHEMA, '`', '``'), '`.`', replace(r.ROUTINE_NAME, '`', '``'), '`(',
              coalesce((select group_concat(concat(p.PARAMETER_MODE, ' `', replace(p.PARAMETER_NAME, '`', '``'), '` ',
                                                   p.DTD_IDENTIFIER) order by p.ORDINAL_POSITION separator ', ')
                          from information_schema.PARAMETERS p
                         where p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA and p.SPECIFIC_NAME = r.SPECIFIC_NAME
                           and p.ROUTINE_TYPE = 'PROCEDURE' and p.ORDINAL_POSITION > 0), ''),
              ')\n', case when r.IS_DETERMINISTIC = 'YES' then 'DETERMINISTIC ' else '' end,
              r.SQL_DATA_ACCESS, ' SQL SECURITY ', r.SECURITY_TYPE, '\n', r.ROUTINE_DEFINITION)
  from information_schema.ROUTINES r
 where r.ROUTINE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database())
   and r.ROUTINE_NAME = :Name and r.ROUTINE_TYPE = 'PROCEDURE'
