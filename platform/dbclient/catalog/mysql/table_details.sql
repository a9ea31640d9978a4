-- What a table script needs of one table's columns beyond name, type, default and running
-- number; only columns that have any of it come back. A character set and collation
-- count where the column's differ from the table's, or from the database's where the
-- table's do (the script writes no table options, so a rebuilt table takes the
-- database's). The ON UPDATE value is the text after
-- "on update" in EXTRA (MariaDB "current_timestamp()", MySQL "CURRENT_TIMESTAMP").
-- A generated column is STORED or PERSISTENT when it says so, else VIRTUAL. TYPE_TEXT: a
-- time type with its fraction of seconds (timestamp(3)), which DATA_TYPE leaves out.
-- Rows with an INDEX_NAME: the indexes (the primary key among them) of another kind than
-- a plain one (INDEX_TYPE FULLTEXT or SPATIAL) or that hold a column's prefix
-- (PREFIX_LENGTHS: one length a column in key order, 0 for a whole column). A spatial
-- index reports a SUB_PART of its own that no statement may name.
select c.COLUMN_NAME,
       case when c.DATA_TYPE in ('datetime', 'timestamp', 'time') and c.DATETIME_PRECISION > 0
            then c.COLUMN_TYPE end as TYPE_TEXT,
       case when c.GENERATION_EXPRESSION <> '' then c.GENERATION_EXPRESSION end as GENERATED_EXPRESSION,
       case when c.GENERATION_EXPRESSION <> ''
            then case when c.EXTRA like '%STORED%' or c.EXTRA like '%PERSISTENT%' then 'S' else 'V' end
       end as GENERATED_KIND,
       case when lower(c.EXTRA) like '%on update %'
            then trim(substring(c.EXTRA, locate('on update ', lower(c.EXTRA)) + 10)) end as ON_UPDATE,
       case when c.COLLATION_NAME <> t.TABLE_COLLATION or c.COLLATION_NAME <> s.DEFAULT_COLLATION_NAME
            then c.CHARACTER_SET_NAME end as CHARACTER_SET_NAME,
       case when c.COLLATION_NAME <> t.TABLE_COLLATION or c.COLLATION_NAME <> s.DEFAULT_COLLATION_NAME
            then c.COLLATION_NAME end as COLLATION_NAME,
       null as INDEX_NAME, null as INDEX_TYPE, null as PREFIX_LENGTHS
  from information_schema.COLUMNS c
  join information_schema.TABLES t on t.TABLE_SCHEMA = c.TABLE_SCHEMA and t.TABLE_NAME = c.TABLE_NAME
  join information_schema.SCHEMATA s on s.SCHEMA_NAME = c.TABLE_SCHEMA
 where c.TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and c.TABLE_NAME = :TableName
   and (c.GENERATION_EXPRESSION <> '' or lower(c.EXTRA) like '%on update %'
        or (c.DATA_TYPE in ('datetime', 'timestamp', 'time') and c.DATETIME_PRECISION > 0)
        or c.COLLATION_NAME <> t.TABLE_COLLATION or c.COLLATION_NAME <> s.DEFAULT_COLLATION_NAME)
union all
select null, null, null, null, null, null, null, x.INDEX_NAME,
       case when max(x.INDEX_TYPE) in ('FULLTEXT', 'SPATIAL') then max(x.INDEX_TYPE) end,
       case when max(x.INDEX_TYPE) <> 'SPATIAL' and count(x.SUB_PART) > 0
            then group_concat(coalesce(x.SUB_PART, 0) order by x.SEQ_IN_INDEX separator ',') end
  from information_schema.STATISTICS x
 where x.TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and x.TABLE_NAME = :TableName
 group by x.INDEX_NAME
having max(x.INDEX_TYPE) in ('FULLTEXT', 'SPATIAL') or count(x.SUB_PART) > 0
