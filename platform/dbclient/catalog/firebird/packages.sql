-- Packages; see tables.sql.
select trim(trailing from p.rdb$package_name) as PACKAGE_NAME,
       case when coalesce(p.rdb$system_flag, 0) = 1 then 2 else 0 end as PACKAGE_SCOPE
  from rdb$packages p
 where 1 = 1
   and (coalesce(p.rdb$system_flag, 0) = 1)      --? system
   and not (coalesce(p.rdb$system_flag, 0) = 1)  --? user
 order by 1
