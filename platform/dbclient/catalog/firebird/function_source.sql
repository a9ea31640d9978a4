-- The source of a function outside packages: it lives with the functions.
select rdb$function_source from rdb$functions
 where rdb$function_name = :Name and rdb$package_name is null
