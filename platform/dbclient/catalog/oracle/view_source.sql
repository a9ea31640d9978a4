-- The DDL of a view.
select dbms_metadata.get_ddl('VIEW', :Name, :SchemaName ) from dual
