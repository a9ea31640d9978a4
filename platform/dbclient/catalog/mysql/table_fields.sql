-- The columns of every table (or of one) of a database; see tables.sql for the schema.
-- COLUMN_DEFAULT reads 'NULL' (unquoted) for a column without a default; a string
-- default is quoted, so 'NULL' as a value never looks like this.
-- The table kinds are a semi-join: joining TABLES row by row makes the server open
-- every table once per row (seconds for a few thousand tables). Even as a semi-join
-- TABLES opens every table's definition a second time, so when the caller names the
-- objects it wants (known) the kinds are left to the client, and so is the order: the
-- client puts the tables in the order of the caller's list (the table list's, in the
-- catalog's collation), which spares the server sorting the whole wide rows.
-- The four yes-or-no properties come as the bits of one number (1 nullable, 2 default,
-- 4 auto-increment, 8 fixed length): each value on a row costs the client time.
-- The numbers go out as signed integers: as unsigned or decimal values they arrive as
-- decimal texts the client parses on every row.
select c.TABLE_SCHEMA as CATALOG_NAME, c.TABLE_NAME, c.COLUMN_NAME,
       cast(c.ORDINAL_POSITION as signed) as COLUMN_POSITION,
       case when c.DATA_TYPE in ('enum', 'set') then c.COLUMN_TYPE else c.DATA_TYPE end as COLUMN_TYPENAME,
       c.COLUMN_TYPE as COLUMN_FULLTYPE,
       cast(coalesce(c.CHARACTER_MAXIMUM_LENGTH, 0) as signed) as COLUMN_LENGTH,
       cast(case when c.DATA_TYPE in ('float', 'double', 'real') and instr(c.COLUMN_TYPE, '(') = 0 then 0
                 else coalesce(c.NUMERIC_PRECISION, 0) end as signed) as COLUMN_PRECISION,
       cast(case when c.DATA_TYPE in ('float', 'double', 'real') and instr(c.COLUMN_TYPE, '(') = 0 then 0
                 else coalesce(c.NUMERIC_SCALE, 0) end as signed) as COLUMN_SCALE,
       case when c.IS_NULLABLE = 'YES' then 1 else 0 end
         + case when c.COLUMN_DEFAULT is null or c.COLUMN_DEFAULT = 'NULL' then 0 else 2 end
         + case when c.EXTRA like '%auto_increment%' then 4 else 0 end
         + case when c.DATA_TYPE in ('char', 'binary') then 8 else 0 end as COLUMN_FLAGS
  from information_schema.COLUMNS c
 where c.TABLE_SCHEMA = coalesce(nullif(nullif(:SCHEMA, ''), '*'), database())
   and c.TABLE_NAME = :OBJECT  --? object
   and (c.TABLE_SCHEMA, c.TABLE_NAME) in (  --? !known
         select t.TABLE_SCHEMA, t.TABLE_NAME from information_schema.TABLES t  --? !known
          where t.TABLE_SCHEMA = coalesce(nullif(nullif(:SCHEMA, ''), '*'), database())  --? !known
            and t.TABLE_TYPE in ('BASE TABLE', 'SYSTEM VERSIONED', 'VIEW', 'SYSTEM VIEW')  --? tables views !known
            and t.TABLE_TYPE in ('BASE TABLE', 'SYSTEM VERSIONED')                         --? tables !views !known
            and t.TABLE_TYPE in ('VIEW', 'SYSTEM VIEW')                                    --? views !tables !known
            and t.TABLE_TYPE in ('')                                                       --? !tables !views !known
            and t.TABLE_NAME = :OBJECT  --? object !known
       )  --? !known
 order by c.TABLE_NAME, c.ORDINAL_POSITION  --? !known
