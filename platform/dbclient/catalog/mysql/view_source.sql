-- The source of a view. SHOW CREATE takes no parameters; the catalog holds the same text.
select VIEW_DEFINITION from information_schema.VIEWS
 where TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and TABLE_NAME = :Name
