-- The source of a procedure outside packages. The engine has no schemas.
select RDB$PROCEDURE_SOURCE from RDB$PROCEDURES
 where RDB$PROCEDURE_NAME = :Name and RDB$PACKAGE_NAME is null
