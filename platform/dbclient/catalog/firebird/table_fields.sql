-- The columns of every table (or of one), of the scope asked for; see tables.sql. The type name is built from
-- the field type and sub-type as the engine's own DDL spells it.
select trim(trailing from rf.rdb$relation_name) as TABLE_NAME, trim(trailing from rf.rdb$field_name) as COLUMN_NAME,
       rf.rdb$field_position + 1 as COLUMN_POSITION,
       case f.rdb$field_type
         when 7 then case when coalesce(f.rdb$field_sub_type, 0) = 2 then 'DECIMAL'
                          when coalesce(f.rdb$field_sub_type, 0) = 1 or f.rdb$field_scale < 0 then 'NUMERIC'
                          else 'SMALLINT' end
         when 8 then case when coalesce(f.rdb$field_sub_type, 0) = 2 then 'DECIMAL'
                          when coalesce(f.rdb$field_sub_type, 0) = 1 or f.rdb$field_scale < 0 then 'NUMERIC'
                          else 'INTEGER' end
         when 16 then case when coalesce(f.rdb$field_sub_type, 0) = 2 then 'DECIMAL'
                           when coalesce(f.rdb$field_sub_type, 0) = 1 or f.rdb$field_scale < 0 then 'NUMERIC'
                           else 'BIGINT' end
         when 26 then case when coalesce(f.rdb$field_sub_type, 0) = 2 then 'DECIMAL'
                           when coalesce(f.rdb$field_sub_type, 0) = 1 or f.rdb$field_scale < 0 then 'NUMERIC'
                           else 'INT128' end
         when 10 then 'FLOAT' when 27 then 'DOUBLE PRECISION' when 14 then 'CHAR' when 37 then 'VARCHAR'
         when 12 then 'DATE' when 13 then 'TIME' when 35 then 'TIMESTAMP' when 23 then 'BOOLEAN'
         when 24 then 'DECFLOAT(16)' when 25 then 'DECFLOAT(34)'
         when 28 then 'TIME WITH TIME ZONE' when 29 then 'TIMESTAMP WITH TIME ZONE'
         when 261 then case when f.rdb$field_sub_type = 1 then 'BLOB SUB_TYPE TEXT' else 'BLOB' end
         else 'UNKNOWN' end as COLUMN_TYPENAME,
       coalesce(f.rdb$character_length, 0) as COLUMN_LENGTH,
       coalesce(f.rdb$field_precision, 0) as COLUMN_PRECISION,
       -coalesce(f.rdb$field_scale, 0) as COLUMN_SCALE,
       case when coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) = 1 then 0 else 1 end as IS_NULLABLE,
       case when rf.rdb$default_source is not null or f.rdb$default_source is not null then 1 else 0 end
         as HAS_DEFAULT,
       case when rf.rdb$identity_type is not null then 1 else 0 end as IS_AUTOINC,
       case when f.rdb$field_type = 14 then 1 else 0 end as IS_FIXED
  from rdb$relation_fields rf
  join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name
  join rdb$fields f on f.rdb$field_name = rf.rdb$field_source
 where 1 = 1                         --? tables views
 where r.rdb$view_blr is null        --? tables !views
 where r.rdb$view_blr is not null    --? views !tables
 where 1 = 0                         --? !tables !views
   and (coalesce(r.rdb$system_flag, 0) = 1)      --? system
   and not (coalesce(r.rdb$system_flag, 0) = 1)  --? user
   and rf.rdb$relation_name = :OBJECT  --? object
 order by 1, 3
