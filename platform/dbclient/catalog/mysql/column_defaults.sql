-- The columns of one table that have a default or number themselves. MariaDB keeps a
-- default as SQL (strings quoted, 'NULL' for none); MySQL keeps a literal's bare text
-- and marks an expression DEFAULT_GENERATED, so there the text is made SQL here.
select c.COLUMN_NAME,
       case when c.COLUMN_DEFAULT is null or c.COLUMN_DEFAULT = 'NULL' then null
            when version() like '%MariaDB%' then c.COLUMN_DEFAULT
            when c.EXTRA like '%DEFAULT_GENERATED%' then concat('(', c.COLUMN_DEFAULT, ')')
            else quote(c.COLUMN_DEFAULT) end as COLUMN_DEFAULT,
       case when c.EXTRA like '%auto_increment%' then 'auto_increment' end as RUNNING_NUMBER
  from information_schema.COLUMNS c
 where c.TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and c.TABLE_NAME = :TableName
   and ((c.COLUMN_DEFAULT is not null and c.COLUMN_DEFAULT <> 'NULL') or c.EXTRA like '%auto_increment%')
 order by c.ORDINAL_POSITION
