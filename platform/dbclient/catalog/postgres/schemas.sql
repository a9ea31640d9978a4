-- Every schema but the toast and temporary ones.
select current_database() as catalog_name, n.nspname as schema_name
  from pg_catalog.pg_namespace n
 where n.nspname !~ '^pg_(toast|temp_)'
 order by n.nspname
