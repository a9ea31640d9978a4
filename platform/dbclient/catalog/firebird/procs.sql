-- Procedures and functions outside packages; see tables.sql.
select trim(trailing from p.rdb$procedure_name) as PROC_NAME, 0 as PROC_TYPE,
       case when coalesce(p.rdb$system_flag, 0) = 1 then 2 else 0 end as PROC_SCOPE
  from rdb$procedures p
 where p.rdb$package_name is null
   and (coalesce(p.rdb$system_flag, 0) = 1)      --? system
   and not (coalesce(p.rdb$system_flag, 0) = 1)  --? user
union all
select trim(trailing from p.rdb$function_name), 1,
       case when coalesce(p.rdb$system_flag, 0) = 1 then 2 else 0 end
  from rdb$functions p
 where p.rdb$package_name is null
   and (coalesce(p.rdb$system_flag, 0) = 1)      --? system
   and not (coalesce(p.rdb$system_flag, 0) = 1)  --? user
 order by 1
