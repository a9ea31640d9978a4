-- The columns of one table that have a default (of their own or of their domain) or are
-- identities. The engine keeps a default's source with its DEFAULT keyword in front.
select trim(trailing from rf.rdb$field_name) as COLUMN_NAME,
       cast(coalesce(rf.rdb$default_source, f.rdb$default_source) as varchar(8191)) as COLUMN_DEFAULT,
       case rf.rdb$identity_type when 0 then 'identity always' when 1 then 'identity by default' end
         as RUNNING_NUMBER
  from rdb$relation_fields rf
  join rdb$fields f on f.rdb$field_name = rf.rdb$field_source
 where rf.rdb$relation_name = :TableName
   and (rf.rdb$default_source is not null or f.rdb$default_source is not null or rf.rdb$identity_type is not null)
 order by rf.rdb$field_position
