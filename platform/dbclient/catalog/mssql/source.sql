-- The source of a view, procedure or function, resolved in the given schema (an empty
-- one is the login's default), not in the login's default one.
SELECT OBJECT_DEFINITION (OBJECT_ID( QUOTENAME(coalesce(nullif(:SchemaName, ''), schema_name()))
       + '.' + QUOTENAME(:Name) ))
