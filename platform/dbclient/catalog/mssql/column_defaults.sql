-- The columns of one table that have a default or are identities; the default as the
-- server keeps its text (in parentheses).
SELECT c.COLUMN_NAME, c.COLUMN_DEFAULT,
       CASE WHEN COLUMNPROPERTY(OBJECT_ID(QUOTENAME(c.TABLE_SCHEMA) + '.' + QUOTENAME(c.TABLE_NAME)), c.COLUMN_NAME,
                                'IsIdentity') = 1 THEN 'identity' END AS RUNNING_NUMBER
  FROM INFORMATION_SCHEMA.COLUMNS c
 WHERE c.TABLE_SCHEMA = coalesce(nullif(:SchemaName, ''), schema_name()) AND c.TABLE_NAME = :TableName
   AND (c.COLUMN_DEFAULT IS NOT NULL
        OR COLUMNPROPERTY(OBJECT_ID(QUOTENAME(c.TABLE_SCHEMA) + '.' + QUOTENAME(c.TABLE_NAME)), c.COLUMN_NAME,
                          'IsIdentity') = 1)
 ORDER BY c.ORDINAL_POSITION
