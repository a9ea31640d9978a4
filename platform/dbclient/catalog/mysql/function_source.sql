-- The source of a function; see view_source.sql.
select ROUTINE_DEFINITION from information_schema.ROUTINES
 where ROUTINE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database())
   and ROUTINE_NAME = :Name and ROUTINE_TYPE = 'FUNCTION'
