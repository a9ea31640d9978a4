-- The columns of every table (or of one) of a schema; see tables.sql for the schema.
select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as TABLE_NAME, c.name as COLUMN_NAME,
       c.column_id as COLUMN_POSITION, ty.name as COLUMN_TYPENAME,
       case when c.max_length < 0 then 0 when ty.name in ('nchar', 'nvarchar') then c.max_length / 2
            when ty.name in ('char', 'varchar', 'binary', 'varbinary') then c.max_length else 0 end as COLUMN_LENGTH,
       case when ty.name in ('decimal', 'numeric') then c.precision else 0 end as COLUMN_PRECISION,
       case when ty.name in ('decimal', 'numeric') then c.scale else 0 end as COLUMN_SCALE,
       cast(c.is_nullable as int) as IS_NULLABLE,
       case when c.default_object_id <> 0 then 1 else 0 end as HAS_DEFAULT,
       cast(c.is_identity as int) as IS_AUTOINC,
       case when ty.name in ('char', 'nchar', 'binary') then 1 else 0 end as IS_FIXED
  from sys.all_columns c join sys.all_objects o on o.object_id = c.object_id
  join sys.schemas s on s.schema_id = o.schema_id
  join sys.types ty on ty.user_type_id = c.system_type_id and ty.user_type_id = ty.system_type_id
 where s.name = coalesce(nullif(:SCHEMA, ''), schema_name())
   and o.type in ('U', 'V')  --? tables views
   and o.type in ('U')       --? tables !views
   and o.type in ('V')       --? views !tables
   and o.type in ('')        --? !tables !views
   and o.name = :OBJECT  --? object
 order by o.name, c.column_id
