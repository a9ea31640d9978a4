-- Every schema of the database.
select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME from sys.schemas s order by s.name
