-- The key columns of a table's indexes (or of one index); see tables.sql.
select trim(trailing from i.rdb$relation_name) as TABLE_NAME, trim(trailing from s.rdb$index_name) as INDEX_NAME,
       trim(trailing from s.rdb$field_name) as COLUMN_NAME, s.rdb$field_position + 1 as COLUMN_POSITION,
       case when i.rdb$index_type = 1 then 'D' else 'A' end as SORT_ORDER,
       cast(null as varchar(10)) as "FILTER"
  from rdb$index_segments s join rdb$indices i on i.rdb$index_name = s.rdb$index_name
  left join rdb$relation_constraints rc on rc.rdb$index_name = i.rdb$index_name
 where i.rdb$relation_name = :TABLE
   and s.rdb$index_name = :OBJECT  --? index
 order by 2, 4
