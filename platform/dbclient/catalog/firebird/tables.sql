-- Tables and views. The engine has no schemas. System names are blank-padded CHARs:
-- every name loses its trailing blanks (the engine trims those off names anyway) and
-- keeps its leading ones, which are part of a quoted name; bound values compare
-- equal to the padded text as they are.
select trim(trailing from r.rdb$relation_name) as TABLE_NAME,
       case when r.rdb$view_blr is null then 1 else 2 end as TABLE_TYPE,
       case when coalesce(r.rdb$system_flag, 0) = 1 then 2 else 0 end as TABLE_SCOPE
  from rdb$relations r
 where 1 = 1                         --? tables views
 where r.rdb$view_blr is null        --? tables !views
 where r.rdb$view_blr is not null    --? views !tables
 where 1 = 0                         --? !tables !views
   and (coalesce(r.rdb$system_flag, 0) = 1)      --? system
   and not (coalesce(r.rdb$system_flag, 0) = 1)  --? user
   and r.rdb$relation_name = :OBJECT  --? object
 order by 1
