-- The indexes of one table the optimizer is told to leave alone (MariaDB's IGNORED),
-- one row each. MySQL and MariaDB before 10.6 have no such column: the reader asks only
-- a server that has it.
select distinct x.INDEX_NAME
  from information_schema.STATISTICS x
 where x.TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and x.TABLE_NAME = :TableName
   and x.IGNORED = 'YES'
