-- The source of a view. The engine has no schemas.
select r.rdb$view_source from rdb$relations r
 where r.rdb$relation_name = :Name and r.rdb$view_blr is not null
