-- What a table script needs of one table beyond its column list, key and indexes.
-- Rows with a COLUMN_NAME: every column, with its whole type and what else it has
-- beyond name, default and running number. TYPE_TEXT: the type as the server writes it
-- (COLUMN_TYPE: bit(9), int(4) unsigned zerofill, char(0), timestamp(3), enum('a','b')).
-- A character set and collation count where the column's differ from the table's, or
-- from the database's where the table's do (the script writes no table options, so a
-- rebuilt table takes the database's). COLUMN_EXTRA: EXTRA as the server writes it, whose
-- attributes (ON UPDATE, INVISIBLE, WITHOUT SYSTEM VERSIONING) the reader takes one by one.
-- A generated column is STORED or PERSISTENT when it says so, else VIRTUAL; MariaDB
-- keeps the row start and row end of a system-versioned table as generated columns
-- whose expression reads "ROW START" and "ROW END" (ROW_PERIOD). SEQUENCE_DEFAULT: a
-- default that may name a sequence (MariaDB writes nextval(`db`.`name`), lastval and
-- setval alike, also inside an expression); the reader finds the names.
-- Rows with an INDEX_NAME: the indexes (the primary key among them) of another kind than
-- a plain one (INDEX_TYPE FULLTEXT or SPATIAL) or that hold a column's prefix
-- (PREFIX_LENGTHS: one length a column in key order, 0 for a whole column). A spatial
-- index reports a SUB_PART of its own that no statement may name.
-- A row with neither: the table's kind (MariaDB's SYSTEM VERSIONED), and PERIOD_CHECKS,
-- the number of its check constraints: MariaDB keeps an application-time period as a
-- check of the period's name (start < end) and tells the period itself only in SHOW
-- CREATE TABLE, which the reader asks where there may be one.
select c.COLUMN_NAME, c.COLUMN_TYPE as TYPE_TEXT,
       case when c.GENERATION_EXPRESSION not in ('', 'ROW START', 'ROW END') then c.GENERATION_EXPRESSION end
         as GENERATED_EXPRESSION,
       case when c.GENERATION_EXPRESSION not in ('', 'ROW START', 'ROW END')
            then case when c.EXTRA like '%STORED%' or c.EXTRA like '%PERSISTENT%' then 'S' else 'V' end
       end as GENERATED_KIND,
       case c.GENERATION_EXPRESSION when 'ROW START' then 'START' when 'ROW END' then 'END' end as ROW_PERIOD,
       nullif(c.EXTRA, '') as COLUMN_EXTRA,
       case when c.COLLATION_NAME <> t.TABLE_COLLATION or c.COLLATION_NAME <> s.DEFAULT_COLLATION_NAME
            then c.CHARACTER_SET_NAME end as CHARACTER_SET_NAME,
       case when c.COLLATION_NAME <> t.TABLE_COLLATION or c.COLLATION_NAME <> s.DEFAULT_COLLATION_NAME
            then c.COLLATION_NAME end as COLLATION_NAME,
       case when c.COLUMN_DEFAULT like '%val(%' then c.COLUMN_DEFAULT end as SEQUENCE_DEFAULT,
       null as INDEX_NAME, null as INDEX_TYPE, null as PREFIX_LENGTHS, null as TABLE_KIND, null as PERIOD_CHECKS
  from information_schema.COLUMNS c
  join information_schema.TABLES t on t.TABLE_SCHEMA = c.TABLE_SCHEMA and t.TABLE_NAME = c.TABLE_NAME
  join information_schema.SCHEMATA s on s.SCHEMA_NAME = c.TABLE_SCHEMA
 where c.TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and c.TABLE_NAME = :TableName
union all
select null, null, null, null, null, null, null, null, null, x.INDEX_NAME,
       case when max(x.INDEX_TYPE) in ('FULLTEXT', 'SPATIAL') then max(x.INDEX_TYPE) end,
       case when max(x.INDEX_TYPE) <> 'SPATIAL' and count(x.SUB_PART) > 0
            then group_concat(coalesce(x.SUB_PART, 0) order by x.SEQ_IN_INDEX separator ',') end,
       null, null
  from information_schema.STATISTICS x
 where x.TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and x.TABLE_NAME = :TableName
 group by x.INDEX_NAME
having max(x.INDEX_TYPE) in ('FULLTEXT', 'SPATIAL') or count(x.SUB_PART) > 0
union all
select null, null, null, null, null, null, null, null, null, null, null, null,
       case when t.TABLE_TYPE = 'SYSTEM VERSIONED' then 'SYSTEM VERSIONED' end,
       (select count(*) from information_schema.TABLE_CONSTRAINTS k
         where k.TABLE_SCHEMA = t.TABLE_SCHEMA and k.TABLE_NAME = t.TABLE_NAME and k.CONSTRAINT_TYPE = 'CHECK')
  from information_schema.TABLES t
 where t.TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and t.TABLE_NAME = :TableName
   and (t.TABLE_TYPE = 'SYSTEM VERSIONED'
        or exists (select 1 from information_schema.TABLE_CONSTRAINTS k
                    where k.TABLE_SCHEMA = t.TABLE_SCHEMA and k.TABLE_NAME = t.TABLE_NAME
                      and k.CONSTRAINT_TYPE = 'CHECK'))
