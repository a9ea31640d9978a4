-- The DDL of a function.
select dbms_metadata.get_ddl('FUNCTION', :Name, :SchemaName ) from dual
