-- Generators; see tables.sql. Identity generators (flag 6) belong to their column and
-- are in neither scope.
select trim(trailing from g.rdb$generator_name) as GENERATOR_NAME,
       case when coalesce(g.rdb$system_flag, 0) = 1 then 2 else 0 end as GENERATOR_SCOPE
  from rdb$generators g
 where coalesce(g.rdb$system_flag, 0) in (0, 1)
   and (coalesce(g.rdb$system_flag, 0) = 1)      --? system
   and not (coalesce(g.rdb$system_flag, 0) = 1)  --? user
 order by 1
