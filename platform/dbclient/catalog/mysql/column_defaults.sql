-- The columns of one table that have a default or number themselves. MariaDB keeps a
-- default as SQL (strings quoted, 'NULL' for none); MySQL keeps a literal's bare text
-- and marks an expression DEFAULT_GENERATED, so there the text is made SQL here.
-- MariaDB names a sequence of the table's own database with the database in front
-- (nextval(`db`.`s`), lastval, setval): the reader leaves that database out, given
-- TABLE_SCHEMA, so that the default draws from the sequence of whatever database a
-- script rebuilds the table in, as the table itself is made there.
select c.COLUMN_NAME,
       case when c.COLUMN_DEFAULT is null or c.COLUMN_DEFAULT = 'NULL' then null
            when version() like '%MariaDB%' then c.COLUMN_DEFAULT
            when c.EXTRA like '%DEFAULT_GENERATED%' then concat('(', c.COLUMN_DEFAULT, ')')
            else quote(c.COLUMN_DEFAULT) end as COLUMN_DEFAULT,
       case when c.EXTRA like '%auto_increment%' then 'auto_increment' end as RUNNING_NUMBER,
       c.TABLE_SCHEMA
  from information_schema.COLUMNS c
 where c.TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and c.TABLE_NAME = :TableName
   and ((c.COLUMN_DEFAULT is not null and c.COLUMN_DEFAULT <> 'NULL') or c.EXTRA like '%auto_increment%')
 order by c.ORDINAL_POSITION
