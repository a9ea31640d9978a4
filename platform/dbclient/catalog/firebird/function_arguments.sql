-- The arguments of a function outside packages in procedure_parameters.sql's
-- layout: the return value is the one output (direction 1).
select trim(trailing from a.RDB$ARGUMENT_NAME),
       case when a.RDB$ARGUMENT_POSITION = fn.RDB$RETURN_ARGUMENT then 1 else 0 end,
       f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE,
       coalesce(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH), f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE,
       trim(trailing from a.RDB$FIELD_SOURCE), a.RDB$ARGUMENT_MECHANISM, a.RDB$NULL_FLAG, a.RDB$DEFAULT_SOURCE,
       trim(trailing from cs.RDB$CHARACTER_SET_NAME)
  from RDB$FUNCTION_ARGUMENTS a
  join RDB$FUNCTIONS fn on fn.RDB$FUNCTION_NAME = a.RDB$FUNCTION_NAME and fn.RDB$PACKAGE_NAME is null
  join RDB$FIELDS f on f.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE
  left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID
 where a.RDB$FUNCTION_NAME = :Name and a.RDB$PACKAGE_NAME is null
 order by 2, a.RDB$ARGUMENT_POSITION
