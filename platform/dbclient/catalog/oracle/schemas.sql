-- Every user; a user is a schema.
select null as CATALOG_NAME, u.username as SCHEMA_NAME from all_users u order by u.username
