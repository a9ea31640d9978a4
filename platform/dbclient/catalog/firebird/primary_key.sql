-- The indexes of every table (or of one); see tables.sql.
-- Only primary keys.
select trim(trailing from i.rdb$relation_name) as TABLE_NAME, trim(trailing from i.rdb$index_name) as INDEX_NAME,
       trim(trailing from rc.rdb$constraint_name) as CONSTRAINT_NAME,
       case when rc.rdb$constraint_type = 'PRIMARY KEY' then 2
            when coalesce(i.rdb$unique_flag, 0) = 1 then 1 else 0 end as INDEX_TYPE
  from rdb$indices i
  left join rdb$relation_constraints rc on rc.rdb$index_name = i.rdb$index_name
 where 1 = 1
   and rc.rdb$constraint_type = 'PRIMARY KEY'
   and i.rdb$relation_name = :OBJECT  --? object
 order by 1, 2
