-- The DDL of a procedure.
select dbms_metadata.get_ddl('PROCEDURE', :Name, :SchemaName ) from dual
