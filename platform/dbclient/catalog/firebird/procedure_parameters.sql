-- The parameters of a procedure outside packages: inputs (direction 0) before
-- outputs (1), each in declared order, with the type of their field or domain.
select trim(trailing from p.RDB$PARAMETER_NAME), p.RDB$PARAMETER_TYPE, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE,
       coalesce(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH), f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE,
       trim(trailing from p.RDB$FIELD_SOURCE), p.RDB$PARAMETER_MECHANISM, p.RDB$NULL_FLAG, p.RDB$DEFAULT_SOURCE,
       trim(trailing from cs.RDB$CHARACTER_SET_NAME)
  from RDB$PROCEDURE_PARAMETERS p
  join RDB$FIELDS f on f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE
  left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID
 where p.RDB$PROCEDURE_NAME = :Name and p.RDB$PACKAGE_NAME is null
 order by p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NUMBER
