-- What a table script needs of one table beyond its column list, key and indexes. Rows
-- with a COLUMN_NAME: the columns that have any of it (a COMPUTED BY source, array
-- bounds, identity options other than the defaults, a character set other than the
-- database's, a collation other than the character set's default, a BLOB whose type name
-- does not say it all). Rows with an INDEX_NAME: the
-- indexes the engine made for a foreign or unique key, with the key's kind, and the
-- expression indexes, which have no columns: INDEX_DEFINITION is their "computed by"
-- clause, INDEX_TYPE says DESCENDING where they sort that way. A row with a TABLE_KIND:
-- a global temporary table, with what it keeps at a commit (ON_COMMIT).
-- TYPE_TEXT: a BLOB's whole type where its sub-type is neither 0 nor TEXT or its segment
-- size is not the 80 bytes a BLOB gets without one (BLOB SUB_TYPE TEXT SEGMENT SIZE 400).
select trim(trailing from rf.rdb$field_name) as COLUMN_NAME, cast(null as varchar(63)) as INDEX_NAME,
       cast(null as varchar(11)) as KEY_KIND,
       case when f.rdb$field_type = 261 and f.rdb$computed_source is null
                 and (coalesce(f.rdb$field_sub_type, 0) not in (0, 1) or coalesce(f.rdb$segment_length, 80) <> 80)
            then cast('BLOB SUB_TYPE ' || case coalesce(f.rdb$field_sub_type, 0) when 1 then 'TEXT'
                                               when 0 then 'BINARY' else cast(f.rdb$field_sub_type as varchar(6)) end
                      || ' SEGMENT SIZE ' || coalesce(f.rdb$segment_length, 80) as varchar(60)) end as TYPE_TEXT,
       case when f.rdb$dimensions > 0 then
         '[' || cast((select list(b.bounds, ',')
                        from (select d.rdb$lower_bound || ':' || d.rdb$upper_bound as bounds
                                from rdb$field_dimensions d where d.rdb$field_name = f.rdb$field_name
                               order by d.rdb$dimension) b) as varchar(400)) || ']' end as ARRAY_DIMENSIONS,
       cast(f.rdb$computed_source as varchar(8191)) as GENERATED_EXPRESSION,
       case when rf.rdb$identity_type is not null then
         trim(case when coalesce(g.rdb$initial_value, 0) <> 0 then 'start with ' || g.rdb$initial_value else '' end
              || case when coalesce(g.rdb$generator_increment, 1) <> 1
                      then ' increment by ' || g.rdb$generator_increment else '' end) end as IDENTITY_OPTIONS,
       case when cs.rdb$character_set_name <> coalesce(db.rdb$character_set_name, 'NONE')
            then trim(trailing from cs.rdb$character_set_name) end as CHARACTER_SET_NAME,
       case when coalesce(rf.rdb$collation_id, f.rdb$collation_id, 0) <> 0
            then trim(trailing from co.rdb$collation_name) end as COLLATION_NAME,
       cast(null as varchar(10)) as INDEX_TYPE, cast(null as varchar(8191)) as INDEX_DEFINITION,
       cast(null as varchar(16)) as TABLE_KIND, cast(null as varchar(13)) as ON_COMMIT
  from rdb$relation_fields rf
  join rdb$fields f on f.rdb$field_name = rf.rdb$field_source
  cross join rdb$database db
  left join rdb$generators g on g.rdb$generator_name = rf.rdb$generator_name
  left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id
        and f.rdb$computed_source is null and (f.rdb$field_type in (14, 37) or f.rdb$field_sub_type = 1)
  left join rdb$collations co on co.rdb$character_set_id = f.rdb$character_set_id
        and co.rdb$collation_id = coalesce(rf.rdb$collation_id, f.rdb$collation_id)
 where rf.rdb$relation_name = :TableName
   and (f.rdb$dimensions > 0 or f.rdb$computed_source is not null
        or (f.rdb$field_type = 261
            and (coalesce(f.rdb$field_sub_type, 0) not in (0, 1) or coalesce(f.rdb$segment_length, 80) <> 80))
        or cs.rdb$character_set_name <> coalesce(db.rdb$character_set_name, 'NONE')
        or (co.rdb$collation_name is not null and coalesce(rf.rdb$collation_id, f.rdb$collation_id, 0) <> 0)
        or (rf.rdb$identity_type is not null
            and (coalesce(g.rdb$initial_value, 0) <> 0 or coalesce(g.rdb$generator_increment, 1) <> 1)))
union all
select null, trim(trailing from rc.rdb$index_name), trim(trailing from rc.rdb$constraint_type), null, null, null,
       null, null, null, null, null, null, null
  from rdb$relation_constraints rc
 where rc.rdb$relation_name = :TableName and rc.rdb$constraint_type in ('FOREIGN KEY', 'UNIQUE')
   and rc.rdb$index_name is not null
union all
select null, trim(trailing from i.rdb$index_name), null, null, null, null, null, null, null,
       case when i.rdb$index_type = 1 then 'DESCENDING' end,
       'computed by ' || trim(cast(i.rdb$expression_source as varchar(8191))), null, null
  from rdb$indices i
 where i.rdb$relation_name = :TableName and i.rdb$expression_source is not null
union all
select null, null, null, null, null, null, null, null, null, null, null, 'GLOBAL TEMPORARY',
       case r.rdb$relation_type when 4 then 'PRESERVE ROWS' else 'DELETE ROWS' end
  from rdb$relations r
 where r.rdb$relation_name = :TableName and r.rdb$relation_type in (4, 5)
