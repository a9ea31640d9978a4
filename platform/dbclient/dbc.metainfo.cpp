#include "dbc.metainfo.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <numeric>

namespace dbc {
namespace {

constexpr int kOracle = 1;
constexpr int kMSSQL = 2;
constexpr int kMySQL = 4;
constexpr int kFirebird = 9;
constexpr int kPostgres = 11;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Which of tables and views a request wants; neither given means both.
struct KindChoice {
  bool tables = true;
  bool views = true;
};
KindChoice kinds_of(const TableKinds &kinds) {
  if (kinds.empty()) return {};
  return {kinds.contains(TableKind::tkTable) || kinds.contains(TableKind::tkTempTable) ||
              kinds.contains(TableKind::tkLocalTable),
          kinds.contains(TableKind::tkView)};
}

// The scope filter over a condition that is true for the engine's own objects.
// Only the constant condition goes into the text; no name ever does.
std::string scope_filter(const ObjectScopes &scopes, const std::string &system_condition) {
  const bool my = scopes.contains(ObjectScope::osMy) || scopes.contains(ObjectScope::osOther);
  const bool system = scopes.contains(ObjectScope::osSystem);
  if (scopes.empty() || (my && system)) return {};
  if (system) return " and (" + system_condition + ")";
  return " and not (" + system_condition + ")";
}

CatalogStatement with(std::string sql, std::vector<std::pair<std::string, std::string>> params) {
  return CatalogStatement{std::move(sql), std::move(params)};
}

// The table a request about index fields names: the base object, else the object.
const std::string &index_table(const MetaInfoRequest &r) {
  return r.base_object.empty() ? r.object : r.base_object;
}

// ---------------------------------------------------------------- PostgreSQL

// The schema by its exact name; else the one schema whose name matches ignoring
// case (the schema list reports names lower-cased, so "Sales" comes back as
// "sales"); an empty name is the current schema.
const char *const kPgSchema =
    "coalesce((select cast(x.nspname as text) from pg_catalog.pg_namespace x where x.nspname = cast(:SCHEMA as text)),"
    " (select min(cast(x.nspname as text)) from pg_catalog.pg_namespace x"
    " where lower(x.nspname) = lower(cast(:SCHEMA as text)) having count(*) = 1),"
    " case when cast(:SCHEMA as text) = '' then current_schema() end)";

std::string pg_schema(const std::string &marker) {
  std::string text = kPgSchema;
  for (std::size_t at = text.find(":SCHEMA"); at != std::string::npos; at = text.find(":SCHEMA", at + marker.size()))
    text.replace(at, 7, marker);
  return text;
}

const char *const kPgSystem = "n.nspname in ('pg_catalog', 'information_schema')";

std::string pg_relkinds(const TableKinds &kinds) {
  const KindChoice k = kinds_of(kinds);
  std::string list;
  if (k.tables) list += "'r', 'p', 'f'";
  if (k.views) list += std::string(list.empty() ? "" : ", ") + "'v', 'm'";
  return list.empty() ? "''" : list;
}

CatalogStatement pg_statement(const MetaInfoRequest &r) {
  const std::string schema = kPgSchema;
  std::vector<std::pair<std::string, std::string>> params{{"SCHEMA", r.schema}};
  const std::string scope = scope_filter(r.scopes, kPgSystem);
  switch (r.kind) {
    case MetaInfoKind::mkSchemas:
      return with(
          "select current_database() as catalog_name, n.nspname as schema_name"
          " from pg_catalog.pg_namespace n where n.nspname !~ '^pg_(toast|temp_)' order by n.nspname",
          {});
    case MetaInfoKind::mkTables: {
      std::string sql =
          "select current_database() as catalog_name, n.nspname as schema_name, c.relname as table_name,"
          " case when c.relkind in ('v', 'm') then 2 else 1 end as table_type,"
          " case when " + std::string(kPgSystem) + " then 2 else 0 end as table_scope"
          " from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
          " where n.nspname = " + schema + " and c.relkind in (" + pg_relkinds(r.table_kinds) + ")" + scope;
      if (!r.object.empty()) {
        sql += " and c.relname = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by n.nspname, c.relname", params);
    }
    case MetaInfoKind::mkTableFields: {
      std::string sql =
          "select current_database() as catalog_name, n.nspname as schema_name, c.relname as table_name,"
          " a.attname as column_name, a.attnum as column_position, t.typname as column_typename,"
          " case when t.typname in ('varchar', 'bpchar') and a.atttypmod >= 4 then a.atttypmod - 4"
          " when t.typname = 'name' then 63 else 0 end as column_length,"
          " case when t.typname = 'numeric' and a.atttypmod >= 4 then ((a.atttypmod - 4) >> 16) & 65535"
          " else 0 end as column_precision,"
          " case when t.typname = 'numeric' and a.atttypmod >= 4 then (a.atttypmod - 4) & 65535"
          " else 0 end as column_scale,"
          " case when a.attnotnull then 0 else 1 end as is_nullable,"
          " case when a.atthasdef then 1 else 0 end as has_default,"
          " case when a.attidentity <> '' or pg_catalog.pg_get_expr(d.adbin, d.adrelid) like 'nextval(%'"
          " then 1 else 0 end as is_autoinc,"
          " case when t.typname = 'bpchar' then 1 else 0 end as is_fixed"
          " from pg_catalog.pg_attribute a"
          " join pg_catalog.pg_class c on c.oid = a.attrelid"
          " join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
          " join pg_catalog.pg_type t on t.oid = a.atttypid"
          " left join pg_catalog.pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum"
          " where a.attnum > 0 and not a.attisdropped and n.nspname = " + schema +
          " and c.relkind in (" + pg_relkinds(r.table_kinds) + ")";
      if (!r.object.empty()) {
        sql += " and c.relname = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by c.relname, a.attnum", params);
    }
    case MetaInfoKind::mkIndexes:
    case MetaInfoKind::mkPrimaryKey: {
      std::string sql =
          "select current_database() as catalog_name, n.nspname as schema_name, t.relname as table_name,"
          " ic.relname as index_name, con.conname as constraint_name,"
          " case when x.indisprimary then 2 when x.indisunique then 1 else 0 end as index_type"
          " from pg_catalog.pg_index x"
          " join pg_catalog.pg_class ic on ic.oid = x.indexrelid"
          " join pg_catalog.pg_class t on t.oid = x.indrelid"
          " join pg_catalog.pg_namespace n on n.oid = t.relnamespace"
          " left join pg_catalog.pg_constraint con on con.conindid = x.indexrelid and con.conrelid = x.indrelid"
          " and con.contype in ('p', 'u', 'x')"
          " where n.nspname = " + schema;
      if (r.kind == MetaInfoKind::mkPrimaryKey) sql += " and x.indisprimary";
      if (!r.object.empty()) {
        sql += " and t.relname = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by t.relname, ic.relname", params);
    }
    case MetaInfoKind::mkIndexFields:
    case MetaInfoKind::mkPrimaryKeyFields: {
      // A key column by its name; an expression by its text.
      std::string sql =
          "select current_database() as catalog_name, n.nspname as schema_name, t.relname as table_name,"
          " ic.relname as index_name,"
          " case when x.indkey[k.k - 1] <> 0 then (select a.attname from pg_catalog.pg_attribute a"
          " where a.attrelid = x.indrelid and a.attnum = x.indkey[k.k - 1])"
          " else pg_catalog.pg_get_indexdef(x.indexrelid, k.k, true) end as column_name,"
          " k.k as column_position,"
          " case when (x.indoption[k.k - 1] & 1) = 1 then 'D' else 'A' end as sort_order,"
          " pg_catalog.pg_get_expr(x.indpred, x.indrelid) as \"FILTER\""
          " from pg_catalog.pg_index x"
          " join pg_catalog.pg_class ic on ic.oid = x.indexrelid"
          " join pg_catalog.pg_class t on t.oid = x.indrelid"
          " join pg_catalog.pg_namespace n on n.oid = t.relnamespace"
          " cross join lateral generate_series(1, cast(x.indnkeyatts as integer)) as k(k)"
          " where n.nspname = " + schema + " and t.relname = :TABLE";
      params.emplace_back("TABLE", index_table(r));
      if (r.kind == MetaInfoKind::mkPrimaryKeyFields) sql += " and x.indisprimary";
      if (!r.base_object.empty() && !r.object.empty()) {
        sql += " and ic.relname = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by ic.relname, k.k", params);
    }
    case MetaInfoKind::mkGenerators:
      // Sequences behind identity columns belong to their column, not to the schema.
      return with(
          "select current_database() as catalog_name, n.nspname as schema_name, c.relname as generator_name,"
          " case when " + std::string(kPgSystem) + " then 2 else 0 end as generator_scope"
          " from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
          " where c.relkind = 'S' and n.nspname = " + schema + scope +
          " and not exists (select 1 from pg_catalog.pg_depend dp where dp.classid = 'pg_catalog.pg_class'::regclass"
          " and dp.objid = c.oid and dp.deptype = 'i')"
          " order by c.relname",
          params);
    case MetaInfoKind::mkProcs:
      return with(
          "select current_database() as catalog_name, n.nspname as schema_name, cast(null as text) as pack_name,"
          " p.proname as proc_name, cast(null as integer) as overload,"
          " case when p.prokind = 'p' then 0 else 1 end as proc_type,"
          " case when " + std::string(kPgSystem) + " then 2 else 0 end as proc_scope,"
          " cast(p.pronargs as integer) as in_params, cast(null as integer) as out_params"
          " from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace"
          " where p.prokind in ('p', 'f') and n.nspname = " + schema + scope +
          " order by p.proname, p.oid",
          params);
    default:
      return {};
  }
}

// ---------------------------------------------------------------- MySQL / MariaDB

// "*" is the single schema the model gives an engine without schemas.
const char *const kMySchema = "coalesce(nullif(nullif(:SCHEMA, ''), '*'), database())";

std::string my_system(const char *column) {
  return std::string(column) + " in ('mysql', 'information_schema', 'performance_schema', 'sys')";
}

std::string my_table_types(const TableKinds &kinds) {
  const KindChoice k = kinds_of(kinds);
  std::string list;
  if (k.tables) list += "'BASE TABLE', 'SYSTEM VERSIONED'";
  if (k.views) list += std::string(list.empty() ? "" : ", ") + "'VIEW', 'SYSTEM VIEW'";
  return list.empty() ? "''" : list;
}

CatalogStatement my_statement(const MetaInfoRequest &r) {
  const std::string schema = kMySchema;
  std::vector<std::pair<std::string, std::string>> params{{"SCHEMA", r.schema}};
  switch (r.kind) {
    case MetaInfoKind::mkTables: {
      std::string sql =
          "select t.TABLE_SCHEMA as CATALOG_NAME, t.TABLE_NAME,"
          " case when t.TABLE_TYPE in ('VIEW', 'SYSTEM VIEW') then 2 else 1 end as TABLE_TYPE,"
          " case when " + my_system("t.TABLE_SCHEMA") + " then 2 else 0 end as TABLE_SCOPE"
          " from information_schema.TABLES t where t.TABLE_SCHEMA = " + schema +
          " and t.TABLE_TYPE in (" + my_table_types(r.table_kinds) + ")" +
          scope_filter(r.scopes, my_system("t.TABLE_SCHEMA"));
      if (!r.object.empty()) {
        sql += " and t.TABLE_NAME = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by t.TABLE_NAME", params);
    }
    case MetaInfoKind::mkTableFields: {
      // COLUMN_DEFAULT reads 'NULL' (unquoted) for a column without a default;
      // a string default is quoted, so 'NULL' as a value never looks like this.
      std::string sql =
          "select c.TABLE_SCHEMA as CATALOG_NAME, c.TABLE_NAME, c.COLUMN_NAME,"
          " c.ORDINAL_POSITION as COLUMN_POSITION,"
          " case when c.DATA_TYPE in ('enum', 'set') then c.COLUMN_TYPE else c.DATA_TYPE end as COLUMN_TYPENAME,"
          " c.COLUMN_TYPE as COLUMN_FULLTYPE,"
          " coalesce(c.CHARACTER_MAXIMUM_LENGTH, 0) as COLUMN_LENGTH,"
          " case when c.DATA_TYPE in ('float', 'double', 'real') and instr(c.COLUMN_TYPE, '(') = 0 then 0"
          " else coalesce(c.NUMERIC_PRECISION, 0) end as COLUMN_PRECISION,"
          " case when c.DATA_TYPE in ('float', 'double', 'real') and instr(c.COLUMN_TYPE, '(') = 0 then 0"
          " else coalesce(c.NUMERIC_SCALE, 0) end as COLUMN_SCALE,"
          " case when c.IS_NULLABLE = 'YES' then 1 else 0 end as IS_NULLABLE,"
          " case when c.COLUMN_DEFAULT is null or c.COLUMN_DEFAULT = 'NULL' then 0 else 1 end as HAS_DEFAULT,"
          " case when c.EXTRA like '%auto_increment%' then 1 else 0 end as IS_AUTOINC,"
          " case when c.DATA_TYPE in ('char', 'binary') then 1 else 0 end as IS_FIXED"
          " from information_schema.COLUMNS c where c.TABLE_SCHEMA = " + schema;
      // A semi-join: joining TABLES row by row makes the server open every table once
      // per row (seconds for a few thousand tables).
      std::string kinds = " and (c.TABLE_SCHEMA, c.TABLE_NAME) in (select t.TABLE_SCHEMA, t.TABLE_NAME"
                          " from information_schema.TABLES t where t.TABLE_SCHEMA = " + schema +
                          " and t.TABLE_TYPE in (" + my_table_types(r.table_kinds) + ")";
      if (!r.object.empty()) {
        sql += " and c.TABLE_NAME = :OBJECT";
        kinds += " and t.TABLE_NAME = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + kinds + ") order by c.TABLE_NAME, c.ORDINAL_POSITION", params);
    }
    case MetaInfoKind::mkIndexes:
    case MetaInfoKind::mkPrimaryKey: {
      std::string sql =
          "select s.TABLE_SCHEMA as CATALOG_NAME, s.TABLE_NAME, s.INDEX_NAME,"
          " case when s.NON_UNIQUE = 0 then s.INDEX_NAME end as CONSTRAINT_NAME,"
          " case when s.INDEX_NAME = 'PRIMARY' then 2 when s.NON_UNIQUE = 0 then 1 else 0 end as INDEX_TYPE"
          " from information_schema.STATISTICS s where s.SEQ_IN_INDEX = 1 and s.TABLE_SCHEMA = " + schema;
      if (r.kind == MetaInfoKind::mkPrimaryKey) sql += " and s.INDEX_NAME = 'PRIMARY'";
      if (!r.object.empty()) {
        sql += " and s.TABLE_NAME = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by s.TABLE_NAME, s.INDEX_NAME", params);
    }
    case MetaInfoKind::mkIndexFields:
    case MetaInfoKind::mkPrimaryKeyFields: {
      std::string sql =
          "select s.TABLE_SCHEMA as CATALOG_NAME, s.TABLE_NAME, s.INDEX_NAME, s.COLUMN_NAME,"
          " s.SEQ_IN_INDEX as COLUMN_POSITION, s.COLLATION as SORT_ORDER, null as FILTER"
          " from information_schema.STATISTICS s where s.TABLE_SCHEMA = " + schema + " and s.TABLE_NAME = :TABLE";
      params.emplace_back("TABLE", index_table(r));
      if (r.kind == MetaInfoKind::mkPrimaryKeyFields) sql += " and s.INDEX_NAME = 'PRIMARY'";
      if (!r.base_object.empty() && !r.object.empty()) {
        sql += " and s.INDEX_NAME = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by s.INDEX_NAME, s.SEQ_IN_INDEX", params);
    }
    case MetaInfoKind::mkGenerators:
      return with(
          "select t.TABLE_SCHEMA as CATALOG_NAME, t.TABLE_NAME as GENERATOR_NAME,"
          " case when " + my_system("t.TABLE_SCHEMA") + " then 2 else 0 end as GENERATOR_SCOPE"
          " from information_schema.TABLES t where t.TABLE_TYPE = 'SEQUENCE' and t.TABLE_SCHEMA = " + schema +
          scope_filter(r.scopes, my_system("t.TABLE_SCHEMA")) + " order by t.TABLE_NAME",
          params);
    case MetaInfoKind::mkProcs:
      return with(
          "select r.ROUTINE_SCHEMA as CATALOG_NAME, r.ROUTINE_NAME as PROC_NAME,"
          " case when r.ROUTINE_TYPE = 'PROCEDURE' then 0 else 1 end as PROC_TYPE,"
          " case when " + my_system("r.ROUTINE_SCHEMA") + " then 2 else 0 end as PROC_SCOPE"
          " from information_schema.ROUTINES r where r.ROUTINE_TYPE in ('PROCEDURE', 'FUNCTION')"
          " and r.ROUTINE_SCHEMA = " + schema + scope_filter(r.scopes, my_system("r.ROUTINE_SCHEMA")) +
          " order by r.ROUTINE_NAME",
          params);
    default:  // schemas and packages: the engine has none
      return {};
  }
}

// ---------------------------------------------------------------- Firebird

// System names are blank-padded CHARs: every name is trimmed; bound values compare
// equal to the padded text as they are.
std::string fb_relation_kinds(const TableKinds &kinds) {
  const KindChoice k = kinds_of(kinds);
  if (k.tables && k.views) return "1 = 1";
  if (k.tables) return "r.rdb$view_blr is null";
  if (k.views) return "r.rdb$view_blr is not null";
  return "1 = 0";
}

std::string fb_scope(const ObjectScopes &scopes, const char *alias) {
  return scope_filter(scopes, std::string("coalesce(") + alias + ".rdb$system_flag, 0) = 1");
}

CatalogStatement fb_statement(const MetaInfoRequest &r) {
  std::vector<std::pair<std::string, std::string>> params;
  switch (r.kind) {
    case MetaInfoKind::mkTables: {
      std::string sql =
          "select trim(r.rdb$relation_name) as TABLE_NAME,"
          " case when r.rdb$view_blr is null then 1 else 2 end as TABLE_TYPE,"
          " case when coalesce(r.rdb$system_flag, 0) = 1 then 2 else 0 end as TABLE_SCOPE"
          " from rdb$relations r where " + fb_relation_kinds(r.table_kinds) + fb_scope(r.scopes, "r");
      if (!r.object.empty()) {
        sql += " and r.rdb$relation_name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by 1", params);
    }
    case MetaInfoKind::mkTableFields: {
      const auto exact = [](const char *name) {
        return std::string("case when coalesce(f.rdb$field_sub_type, 0) = 2 then 'DECIMAL'"
                           " when coalesce(f.rdb$field_sub_type, 0) = 1 or f.rdb$field_scale < 0 then 'NUMERIC'"
                           " else '") + name + "' end";
      };
      std::string sql =
          "select trim(rf.rdb$relation_name) as TABLE_NAME, trim(rf.rdb$field_name) as COLUMN_NAME,"
          " rf.rdb$field_position + 1 as COLUMN_POSITION,"
          " case f.rdb$field_type when 7 then " + exact("SMALLINT") + " when 8 then " + exact("INTEGER") +
          " when 16 then " + exact("BIGINT") + " when 26 then " + exact("INT128") +
          " when 10 then 'FLOAT' when 27 then 'DOUBLE PRECISION' when 14 then 'CHAR' when 37 then 'VARCHAR'"
          " when 12 then 'DATE' when 13 then 'TIME' when 35 then 'TIMESTAMP' when 23 then 'BOOLEAN'"
          " when 24 then 'DECFLOAT(16)' when 25 then 'DECFLOAT(34)'"
          " when 28 then 'TIME WITH TIME ZONE' when 29 then 'TIMESTAMP WITH TIME ZONE'"
          " when 261 then case when f.rdb$field_sub_type = 1 then 'BLOB SUB_TYPE TEXT' else 'BLOB' end"
          " else 'UNKNOWN' end as COLUMN_TYPENAME,"
          " coalesce(f.rdb$character_length, 0) as COLUMN_LENGTH,"
          " coalesce(f.rdb$field_precision, 0) as COLUMN_PRECISION,"
          " -coalesce(f.rdb$field_scale, 0) as COLUMN_SCALE,"
          " case when coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) = 1 then 0 else 1 end as IS_NULLABLE,"
          " case when rf.rdb$default_source is not null or f.rdb$default_source is not null then 1 else 0 end"
          " as HAS_DEFAULT,"
          " case when rf.rdb$identity_type is not null then 1 else 0 end as IS_AUTOINC,"
          " case when f.rdb$field_type = 14 then 1 else 0 end as IS_FIXED"
          " from rdb$relation_fields rf"
          " join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name"
          " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
          " where " + fb_relation_kinds(r.table_kinds);
      if (!r.object.empty()) {
        sql += " and rf.rdb$relation_name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by 1, 3", params);
    }
    case MetaInfoKind::mkIndexes:
    case MetaInfoKind::mkPrimaryKey: {
      std::string sql =
          "select trim(i.rdb$relation_name) as TABLE_NAME, trim(i.rdb$index_name) as INDEX_NAME,"
          " trim(rc.rdb$constraint_name) as CONSTRAINT_NAME,"
          " case when rc.rdb$constraint_type = 'PRIMARY KEY' then 2"
          " when coalesce(i.rdb$unique_flag, 0) = 1 then 1 else 0 end as INDEX_TYPE"
          " from rdb$indices i"
          " left join rdb$relation_constraints rc on rc.rdb$index_name = i.rdb$index_name"
          " where 1 = 1";
      if (r.kind == MetaInfoKind::mkPrimaryKey) sql += " and rc.rdb$constraint_type = 'PRIMARY KEY'";
      if (!r.object.empty()) {
        sql += " and i.rdb$relation_name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by 1, 2", params);
    }
    case MetaInfoKind::mkIndexFields:
    case MetaInfoKind::mkPrimaryKeyFields: {
      std::string sql =
          "select trim(i.rdb$relation_name) as TABLE_NAME, trim(s.rdb$index_name) as INDEX_NAME,"
          " trim(s.rdb$field_name) as COLUMN_NAME, s.rdb$field_position + 1 as COLUMN_POSITION,"
          " case when i.rdb$index_type = 1 then 'D' else 'A' end as SORT_ORDER,"
          " cast(null as varchar(10)) as \"FILTER\""
          " from rdb$index_segments s join rdb$indices i on i.rdb$index_name = s.rdb$index_name"
          " left join rdb$relation_constraints rc on rc.rdb$index_name = i.rdb$index_name"
          " where i.rdb$relation_name = :TABLE";
      params.emplace_back("TABLE", index_table(r));
      if (r.kind == MetaInfoKind::mkPrimaryKeyFields) sql += " and rc.rdb$constraint_type = 'PRIMARY KEY'";
      if (!r.base_object.empty() && !r.object.empty()) {
        sql += " and s.rdb$index_name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by 2, 4", params);
    }
    case MetaInfoKind::mkGenerators:
      // Identity generators (flag 6) belong to their column and are in neither scope.
      return with(
          "select trim(g.rdb$generator_name) as GENERATOR_NAME,"
          " case when coalesce(g.rdb$system_flag, 0) = 1 then 2 else 0 end as GENERATOR_SCOPE"
          " from rdb$generators g where coalesce(g.rdb$system_flag, 0) in (0, 1)" +
              fb_scope(r.scopes, "g") + " order by 1",
          params);
    case MetaInfoKind::mkPackages:
      return with(
          "select trim(p.rdb$package_name) as PACKAGE_NAME,"
          " case when coalesce(p.rdb$system_flag, 0) = 1 then 2 else 0 end as PACKAGE_SCOPE"
          " from rdb$packages p where 1 = 1" + fb_scope(r.scopes, "p") + " order by 1",
          params);
    case MetaInfoKind::mkProcs:
      return with(
          "select trim(p.rdb$procedure_name) as PROC_NAME, 0 as PROC_TYPE,"
          " case when coalesce(p.rdb$system_flag, 0) = 1 then 2 else 0 end as PROC_SCOPE"
          " from rdb$procedures p where p.rdb$package_name is null" + fb_scope(r.scopes, "p") +
          " union all"
          " select trim(p.rdb$function_name), 1,"
          " case when coalesce(p.rdb$system_flag, 0) = 1 then 2 else 0 end"
          " from rdb$functions p where p.rdb$package_name is null" + fb_scope(r.scopes, "p") +
          " order by 1",
          params);
    default:  // schemas: the engine has none
      return {};
  }
}

// ---------------------------------------------------------------- SQL Server

const char *const kMsSchema = "coalesce(nullif(:SCHEMA, ''), schema_name())";

std::string ms_object_types(const TableKinds &kinds) {
  const KindChoice k = kinds_of(kinds);
  std::string list;
  if (k.tables) list += "'U'";
  if (k.views) list += std::string(list.empty() ? "" : ", ") + "'V'";
  return list.empty() ? "''" : list;
}

CatalogStatement ms_statement(const MetaInfoRequest &r) {
  const std::string schema = kMsSchema;
  std::vector<std::pair<std::string, std::string>> params{{"SCHEMA", r.schema}};
  const std::string scope = scope_filter(r.scopes, "o.is_ms_shipped = 1");
  switch (r.kind) {
    case MetaInfoKind::mkSchemas:
      return with("select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME from sys.schemas s order by s.name", {});
    case MetaInfoKind::mkTables: {
      std::string sql =
          "select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as TABLE_NAME,"
          " case when o.type = 'V' then 2 else 1 end as TABLE_TYPE,"
          " case when o.is_ms_shipped = 1 then 2 else 0 end as TABLE_SCOPE"
          " from sys.all_objects o join sys.schemas s on s.schema_id = o.schema_id"
          " where s.name = " + schema + " and o.type in (" + ms_object_types(r.table_kinds) + ")" + scope;
      if (!r.object.empty()) {
        sql += " and o.name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by s.name, o.name", params);
    }
    case MetaInfoKind::mkTableFields: {
      std::string sql =
          "select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as TABLE_NAME, c.name as COLUMN_NAME,"
          " c.column_id as COLUMN_POSITION, ty.name as COLUMN_TYPENAME,"
          " case when c.max_length < 0 then 0 when ty.name in ('nchar', 'nvarchar') then c.max_length / 2"
          " when ty.name in ('char', 'varchar', 'binary', 'varbinary') then c.max_length else 0 end as COLUMN_LENGTH,"
          " case when ty.name in ('decimal', 'numeric') then c.precision else 0 end as COLUMN_PRECISION,"
          " case when ty.name in ('decimal', 'numeric') then c.scale else 0 end as COLUMN_SCALE,"
          " cast(c.is_nullable as int) as IS_NULLABLE,"
          " case when c.default_object_id <> 0 then 1 else 0 end as HAS_DEFAULT,"
          " cast(c.is_identity as int) as IS_AUTOINC,"
          " case when ty.name in ('char', 'nchar', 'binary') then 1 else 0 end as IS_FIXED"
          " from sys.all_columns c join sys.all_objects o on o.object_id = c.object_id"
          " join sys.schemas s on s.schema_id = o.schema_id"
          " join sys.types ty on ty.user_type_id = c.system_type_id and ty.user_type_id = ty.system_type_id"
          " where s.name = " + schema + " and o.type in (" + ms_object_types(r.table_kinds) + ")";
      if (!r.object.empty()) {
        sql += " and o.name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by o.name, c.column_id", params);
    }
    case MetaInfoKind::mkIndexes:
    case MetaInfoKind::mkPrimaryKey: {
      std::string sql =
          "select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as TABLE_NAME, i.name as INDEX_NAME,"
          " case when i.is_primary_key = 1 or i.is_unique_constraint = 1 then i.name end as CONSTRAINT_NAME,"
          " case when i.is_primary_key = 1 then 2 when i.is_unique = 1 then 1 else 0 end as INDEX_TYPE"
          " from sys.indexes i join sys.all_objects o on o.object_id = i.object_id"
          " join sys.schemas s on s.schema_id = o.schema_id"
          " where i.index_id > 0 and s.name = " + schema;
      if (r.kind == MetaInfoKind::mkPrimaryKey) sql += " and i.is_primary_key = 1";
      if (!r.object.empty()) {
        sql += " and o.name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by o.name, i.name", params);
    }
    case MetaInfoKind::mkIndexFields:
    case MetaInfoKind::mkPrimaryKeyFields: {
      std::string sql =
          "select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as TABLE_NAME, i.name as INDEX_NAME,"
          " c.name as COLUMN_NAME, ic.key_ordinal as COLUMN_POSITION,"
          " case when ic.is_descending_key = 1 then 'D' else 'A' end as SORT_ORDER,"
          " i.filter_definition as FILTER"
          " from sys.index_columns ic join sys.indexes i on i.object_id = ic.object_id and i.index_id = ic.index_id"
          " join sys.all_columns c on c.object_id = ic.object_id and c.column_id = ic.column_id"
          " join sys.all_objects o on o.object_id = i.object_id join sys.schemas s on s.schema_id = o.schema_id"
          " where ic.key_ordinal > 0 and s.name = " + schema + " and o.name = :TABLE";
      params.emplace_back("TABLE", index_table(r));
      if (r.kind == MetaInfoKind::mkPrimaryKeyFields) sql += " and i.is_primary_key = 1";
      if (!r.base_object.empty() && !r.object.empty()) {
        sql += " and i.name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by i.name, ic.key_ordinal", params);
    }
    case MetaInfoKind::mkGenerators:
      return with(
          "select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as GENERATOR_NAME,"
          " case when o.is_ms_shipped = 1 then 2 else 0 end as GENERATOR_SCOPE"
          " from sys.sequences o join sys.schemas s on s.schema_id = o.schema_id"
          " where s.name = " + schema + scope + " order by o.name",
          params);
    case MetaInfoKind::mkProcs:
      return with(
          "select db_name() as CATALOG_NAME, s.name as SCHEMA_NAME, o.name as PROC_NAME,"
          " case when o.type in ('P', 'PC', 'X') then 0 else 1 end as PROC_TYPE,"
          " case when o.is_ms_shipped = 1 then 2 else 0 end as PROC_SCOPE"
          " from sys.all_objects o join sys.schemas s on s.schema_id = o.schema_id"
          " where o.type in ('P', 'PC', 'X', 'FN', 'FS', 'FT', 'IF', 'TF', 'AF') and s.name = " + schema + scope +
          " order by o.name",
          params);
    default:  // packages: the engine has none
      return {};
  }
}

// ---------------------------------------------------------------- Oracle

const char *const kOraSchema = "coalesce(:SCHEMA, sys_context('USERENV', 'CURRENT_SCHEMA'))";
const char *const kOraSystemOwners = "'SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'OUTLN', 'DBSNMP', 'ORDSYS'";

CatalogStatement ora_statement(const MetaInfoRequest &r) {
  const std::string schema = kOraSchema;
  std::vector<std::pair<std::string, std::string>> params{{"SCHEMA", r.schema}};
  const auto scope = [&r](const char *owner) {
    return scope_filter(r.scopes, std::string(owner) + " in (" + kOraSystemOwners + ")");
  };
  switch (r.kind) {
    case MetaInfoKind::mkSchemas:
      return with("select null as CATALOG_NAME, u.username as SCHEMA_NAME from all_users u order by u.username", {});
    case MetaInfoKind::mkTables: {
      const KindChoice k = kinds_of(r.table_kinds);
      std::string parts;
      if (k.tables)
        parts = "select owner, table_name, 1 as table_type from all_tables";
      if (k.views)
        parts += std::string(parts.empty() ? "" : " union all ") +
                 "select owner, view_name, 2 as table_type from all_views";
      if (parts.empty()) parts = "select owner, table_name, 1 as table_type from all_tables where 1 = 0";
      std::string sql =
          "select null as CATALOG_NAME, o.owner as SCHEMA_NAME, o.table_name as TABLE_NAME, o.table_type as TABLE_TYPE,"
          " case when o.owner in (" + std::string(kOraSystemOwners) + ") then 2 else 0 end as TABLE_SCOPE"
          " from (" + parts + ") o where o.owner = " + schema + scope("o.owner");
      if (!r.object.empty()) {
        sql += " and o.table_name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by 2, 3", params);
    }
    case MetaInfoKind::mkTableFields: {
      std::string sql =
          "select null as CATALOG_NAME, c.owner as SCHEMA_NAME, c.table_name as TABLE_NAME,"
          " c.column_name as COLUMN_NAME, c.column_id as COLUMN_POSITION, c.data_type as COLUMN_TYPENAME,"
          " coalesce(c.char_length, 0) as COLUMN_LENGTH, coalesce(c.data_precision, 0) as COLUMN_PRECISION,"
          " coalesce(c.data_scale, 0) as COLUMN_SCALE,"
          " case when c.nullable = 'Y' then 1 else 0 end as IS_NULLABLE,"
          " case when c.data_default is null then 0 else 1 end as HAS_DEFAULT,"
          " case when c.identity_column = 'YES' then 1 else 0 end as IS_AUTOINC,"
          " case when c.data_type in ('CHAR', 'NCHAR') then 1 else 0 end as IS_FIXED"
          " from all_tab_cols c where c.hidden_column = 'NO' and c.owner = " + schema;
      if (!r.object.empty()) {
        sql += " and c.table_name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by c.table_name, c.column_id", params);
    }
    case MetaInfoKind::mkIndexes:
    case MetaInfoKind::mkPrimaryKey: {
      std::string sql =
          "select null as CATALOG_NAME, i.table_owner as SCHEMA_NAME, i.table_name as TABLE_NAME,"
          " i.index_name as INDEX_NAME, c.constraint_name as CONSTRAINT_NAME,"
          " case when c.constraint_type = 'P' then 2 when i.uniqueness = 'UNIQUE' then 1 else 0 end as INDEX_TYPE"
          " from all_indexes i left join all_constraints c on c.owner = i.owner and c.index_name = i.index_name"
          " and c.constraint_type in ('P', 'U')"
          " where i.table_owner = " + schema;
      if (r.kind == MetaInfoKind::mkPrimaryKey) sql += " and c.constraint_type = 'P'";
      if (!r.object.empty()) {
        sql += " and i.table_name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by 3, 4", params);
    }
    case MetaInfoKind::mkIndexFields:
    case MetaInfoKind::mkPrimaryKeyFields: {
      std::string sql =
          "select null as CATALOG_NAME, ic.table_owner as SCHEMA_NAME, ic.table_name as TABLE_NAME,"
          " ic.index_name as INDEX_NAME, ic.column_name as COLUMN_NAME, ic.column_position as COLUMN_POSITION,"
          " case when ic.descend = 'DESC' then 'D' else 'A' end as SORT_ORDER, null as FILTER"
          " from all_ind_columns ic"
          " left join all_constraints c on c.owner = ic.index_owner and c.index_name = ic.index_name"
          " and c.constraint_type = 'P'"
          " where ic.table_owner = " + schema + " and ic.table_name = :TABLE";
      params.emplace_back("TABLE", index_table(r));
      if (r.kind == MetaInfoKind::mkPrimaryKeyFields) sql += " and c.constraint_type = 'P'";
      if (!r.base_object.empty() && !r.object.empty()) {
        sql += " and ic.index_name = :OBJECT";
        params.emplace_back("OBJECT", r.object);
      }
      return with(sql + " order by 4, 6", params);
    }
    case MetaInfoKind::mkGenerators:
      return with(
          "select null as CATALOG_NAME, s.sequence_owner as SCHEMA_NAME, s.sequence_name as GENERATOR_NAME,"
          " case when s.sequence_owner in (" + std::string(kOraSystemOwners) + ") then 2 else 0 end"
          " as GENERATOR_SCOPE from all_sequences s where s.sequence_owner = " + schema +
          scope("s.sequence_owner") + " order by 3",
          params);
    case MetaInfoKind::mkPackages:
      return with(
          "select null as CATALOG_NAME, o.owner as SCHEMA_NAME, o.object_name as PACKAGE_NAME,"
          " case when o.owner in (" + std::string(kOraSystemOwners) + ") then 2 else 0 end as PACKAGE_SCOPE"
          " from all_objects o where o.object_type = 'PACKAGE' and o.owner = " + schema + scope("o.owner") +
          " order by 3",
          params);
    case MetaInfoKind::mkProcs:
      return with(
          "select null as CATALOG_NAME, o.owner as SCHEMA_NAME, o.object_name as PROC_NAME,"
          " case when o.object_type = 'PROCEDURE' then 0 else 1 end as PROC_TYPE,"
          " case when o.owner in (" + std::string(kOraSystemOwners) + ") then 2 else 0 end as PROC_SCOPE"
          " from all_objects o where o.object_type in ('PROCEDURE', 'FUNCTION') and o.owner = " + schema +
          scope("o.owner") + " order by 3",
          params);
    default:
      return {};
  }
}

// ---------------------------------------------------------------- shaping

enum class Col { Int, Text };
struct OutColumn {
  const char *name;
  Col type;
};

const std::vector<OutColumn> &layout(MetaInfoKind kind) {
  static const std::vector<OutColumn> schemas{{"RECNO", Col::Int}, {"CATALOG_NAME", Col::Text}, {"SCHEMA_NAME", Col::Text}};
  static const std::vector<OutColumn> tables{{"RECNO", Col::Int},      {"CATALOG_NAME", Col::Text},
                                             {"SCHEMA_NAME", Col::Text}, {"TABLE_NAME", Col::Text},
                                             {"TABLE_TYPE", Col::Int},   {"TABLE_SCOPE", Col::Int}};
  static const std::vector<OutColumn> fields{
      {"RECNO", Col::Int},           {"CATALOG_NAME", Col::Text},     {"SCHEMA_NAME", Col::Text},
      {"TABLE_NAME", Col::Text},     {"COLUMN_NAME", Col::Text},      {"COLUMN_POSITION", Col::Int},
      {"COLUMN_DATATYPE", Col::Int}, {"COLUMN_TYPENAME", Col::Text},  {"COLUMN_ATTRIBUTES", Col::Int},
      {"COLUMN_PRECISION", Col::Int}, {"COLUMN_SCALE", Col::Int},     {"COLUMN_LENGTH", Col::Int}};
  static const std::vector<OutColumn> indexes{{"RECNO", Col::Int},       {"CATALOG_NAME", Col::Text},
                                              {"SCHEMA_NAME", Col::Text},  {"TABLE_NAME", Col::Text},
                                              {"INDEX_NAME", Col::Text},   {"CONSTRAINT_NAME", Col::Text},
                                              {"INDEX_TYPE", Col::Int}};
  static const std::vector<OutColumn> index_fields{
      {"RECNO", Col::Int},      {"CATALOG_NAME", Col::Text},   {"SCHEMA_NAME", Col::Text},
      {"TABLE_NAME", Col::Text}, {"INDEX_NAME", Col::Text},    {"COLUMN_NAME", Col::Text},
      {"COLUMN_POSITION", Col::Int}, {"SORT_ORDER", Col::Text}, {"FILTER", Col::Text}};
  static const std::vector<OutColumn> generators{{"RECNO", Col::Int}, {"CATALOG_NAME", Col::Text},
                                                 {"SCHEMA_NAME", Col::Text}, {"GENERATOR_NAME", Col::Text},
                                                 {"GENERATOR_SCOPE", Col::Int}};
  static const std::vector<OutColumn> packages{{"RECNO", Col::Int}, {"CATALOG_NAME", Col::Text},
                                               {"SCHEMA_NAME", Col::Text}, {"PACKAGE_NAME", Col::Text},
                                               {"PACKAGE_SCOPE", Col::Int}};
  static const std::vector<OutColumn> procs{
      {"RECNO", Col::Int},     {"CATALOG_NAME", Col::Text}, {"SCHEMA_NAME", Col::Text}, {"PACK_NAME", Col::Text},
      {"PROC_NAME", Col::Text}, {"OVERLOAD", Col::Int},     {"PROC_TYPE", Col::Int},    {"PROC_SCOPE", Col::Int},
      {"IN_PARAMS", Col::Int}, {"OUT_PARAMS", Col::Int}};
  static const std::vector<OutColumn> none{{"RECNO", Col::Int}};
  switch (kind) {
    case MetaInfoKind::mkCatalogs:
    case MetaInfoKind::mkSchemas: return schemas;
    case MetaInfoKind::mkTables: return tables;
    case MetaInfoKind::mkTableFields: return fields;
    case MetaInfoKind::mkIndexes:
    case MetaInfoKind::mkPrimaryKey: return indexes;
    case MetaInfoKind::mkIndexFields:
    case MetaInfoKind::mkPrimaryKeyFields: return index_fields;
    case MetaInfoKind::mkGenerators: return generators;
    case MetaInfoKind::mkPackages: return packages;
    case MetaInfoKind::mkProcs: return procs;
    default: return none;
  }
}

Dataset empty_layout(MetaInfoKind kind) {
  std::vector<FieldDef> defs;
  for (const OutColumn &c : layout(kind)) {
    FieldDef d;
    d.name = c.name;
    d.data_type = c.type == Col::Int ? FieldType::ftInteger : FieldType::ftWideString;
    defs.push_back(std::move(d));
  }
  return Dataset(std::move(defs));
}

std::int64_t int_at(const Dataset &ds, std::int64_t row, int column) {
  if (column < 0 || ds.is_null(row, column)) return 0;
  return ds.as_int64(row, column);
}

std::string text_at(const Dataset &ds, std::int64_t row, int column) {
  if (column < 0 || ds.is_null(row, column)) return {};
  return ds.as_string(row, column);
}

bool is_blob(DataType t) {
  const int v = static_cast<int>(t);
  return v >= static_cast<int>(DataType::dtBlob) && v <= static_cast<int>(DataType::dtHBFile);
}

DataType integer_type(bool is_unsigned, DataType signed_type, DataType unsigned_type) {
  return is_unsigned ? unsigned_type : signed_type;
}

// A text type: a bounded one has its length as a size; an unbounded one is a memo.
DataType string_type(DataType bounded, DataType unbounded, int length) {
  return length > 0 ? bounded : unbounded;
}

}  // namespace

// ---------------------------------------------------------------- public

const std::vector<std::string> &meta_info_columns(MetaInfoKind kind) {
  static std::vector<std::vector<std::string>> cache = [] {
    std::vector<std::vector<std::string>> all;
    for (int k = 0; k <= static_cast<int>(MetaInfoKind::mkGenerators); ++k) {
      std::vector<std::string> names;
      for (const OutColumn &c : layout(static_cast<MetaInfoKind>(k))) names.emplace_back(c.name);
      all.push_back(std::move(names));
    }
    return all;
  }();
  return cache.at(static_cast<std::size_t>(kind));
}

DataType data_type_of(int rdbms_kind, std::string_view type_name, int length, int precision, int scale,
                      std::string_view full_type) {
  std::string t = lower(type_name);
  if (const auto paren = t.find('('); paren != std::string::npos) t.resize(paren);
  const std::string full = lower(full_type);
  const bool is_unsigned = full.find("unsigned") != std::string::npos;
  using D = DataType;
  switch (rdbms_kind) {
    case kPostgres:
      if (t == "bool") return D::dtBoolean;
      if (t == "int2") return D::dtInt16;
      if (t == "int4") return D::dtInt32;
      if (t == "int8") return D::dtInt64;
      if (t == "oid" || t == "xid" || t == "cid") return D::dtUInt32;
      if (t == "float4") return D::dtSingle;
      if (t == "float8") return D::dtDouble;
      if (t == "money") return D::dtCurrency;
      if (t == "numeric") return D::dtFmtBCD;
      if (t == "date") return D::dtDate;
      if (t == "time" || t == "timetz") return D::dtTime;
      if (t == "timestamp" || t == "timestamptz") return D::dtDateTimeStamp;
      if (t == "interval") return D::dtTimeIntervalFull;
      if (t == "varchar" || t == "bpchar" || t == "name") return string_type(D::dtWideString, D::dtWideMemo, length);
      if (t == "char") return D::dtAnsiString;
      if (t == "text" || t == "json" || t == "jsonb") return D::dtWideMemo;
      if (t == "xml") return D::dtXML;
      if (t == "bytea") return D::dtBlob;
      if (t == "uuid") return D::dtGUID;
      return D::dtUnknown;
    case kMySQL:
      if (t == "tinyint")
        return starts_with(full, "tinyint(1)") ? D::dtBoolean : integer_type(is_unsigned, D::dtSByte, D::dtByte);
      if (t == "smallint" || t == "year") return integer_type(is_unsigned, D::dtInt16, D::dtUInt16);
      if (t == "mediumint" || t == "int" || t == "integer") return integer_type(is_unsigned, D::dtInt32, D::dtUInt32);
      if (t == "bigint") return integer_type(is_unsigned, D::dtInt64, D::dtUInt64);
      if (t == "float") return D::dtSingle;
      if (t == "double" || t == "real") return D::dtDouble;
      if (t == "decimal" || t == "numeric") return D::dtFmtBCD;
      if (t == "date") return D::dtDate;
      if (t == "time") return D::dtTime;
      if (t == "datetime") return D::dtDateTime;
      if (t == "timestamp") return D::dtDateTimeStamp;
      if (t == "char" || t == "varchar" || t == "enum" || t == "set" || t == "inet4" || t == "inet6")
        return string_type(D::dtWideString, D::dtWideMemo, length);
      if (t == "binary" || t == "varbinary" || t == "bit") return string_type(D::dtByteString, D::dtBlob, length);
      if (t == "tinytext" || t == "text" || t == "mediumtext" || t == "longtext" || t == "json") return D::dtWideMemo;
      if (t == "tinyblob" || t == "blob" || t == "mediumblob" || t == "longblob") return D::dtBlob;
      if (t == "uuid") return D::dtGUID;
      if (t == "geometry" || t == "point" || t == "linestring" || t == "polygon" || t == "multipoint" ||
          t == "multilinestring" || t == "multipolygon" || t == "geometrycollection")
        return D::dtBlob;
      return D::dtUnknown;
    case kFirebird:
      if (t == "smallint") return D::dtInt16;
      if (t == "integer") return D::dtInt32;
      if (t == "bigint") return D::dtInt64;
      if (t == "numeric" || t == "decimal" || t == "int128" || t == "decfloat") return D::dtFmtBCD;
      if (t == "float") return D::dtSingle;
      if (t == "double precision") return D::dtDouble;
      if (t == "char" || t == "varchar") return string_type(D::dtWideString, D::dtWideMemo, length);
      if (t == "date") return D::dtDate;
      if (t == "time" || t == "time with time zone") return D::dtTime;
      if (t == "timestamp" || t == "timestamp with time zone") return D::dtDateTimeStamp;
      if (t == "boolean") return D::dtBoolean;
      if (t == "blob sub_type text") return D::dtWideMemo;
      if (t == "blob") return D::dtBlob;
      return D::dtUnknown;
    case kMSSQL:
      if (t == "bit") return D::dtBoolean;
      if (t == "tinyint") return D::dtByte;
      if (t == "smallint") return D::dtInt16;
      if (t == "int") return D::dtInt32;
      if (t == "bigint") return D::dtInt64;
      if (t == "real") return D::dtSingle;
      if (t == "float") return D::dtDouble;
      if (t == "money" || t == "smallmoney") return D::dtCurrency;
      if (t == "decimal" || t == "numeric") return D::dtFmtBCD;
      if (t == "date") return D::dtDate;
      if (t == "time") return D::dtTime;
      if (t == "datetime" || t == "smalldatetime") return D::dtDateTime;
      if (t == "datetime2" || t == "datetimeoffset") return D::dtDateTimeStamp;
      if (t == "char" || t == "varchar") return string_type(D::dtAnsiString, D::dtMemo, length);
      if (t == "nchar" || t == "nvarchar" || t == "sysname") return string_type(D::dtWideString, D::dtWideMemo, length);
      if (t == "binary" || t == "varbinary") return string_type(D::dtByteString, D::dtBlob, length);
      if (t == "text") return D::dtMemo;
      if (t == "ntext") return D::dtWideMemo;
      if (t == "image") return D::dtBlob;
      if (t == "uniqueidentifier") return D::dtGUID;
      if (t == "xml") return D::dtXML;
      return D::dtUnknown;
    case kOracle:
      if (t == "number") return scale == 0 && precision > 0 && precision <= 9 ? D::dtInt32 : D::dtFmtBCD;
      if (t == "float" || t == "binary_double") return D::dtDouble;
      if (t == "binary_float") return D::dtSingle;
      if (t == "varchar2" || t == "char") return string_type(D::dtAnsiString, D::dtMemo, length);
      if (t == "nvarchar2" || t == "nchar") return string_type(D::dtWideString, D::dtWideMemo, length);
      if (t == "clob" || t == "long") return D::dtMemo;
      if (t == "nclob") return D::dtWideMemo;
      if (t == "blob" || t == "long raw") return D::dtBlob;
      if (t == "raw") return string_type(D::dtByteString, D::dtBlob, length);
      if (t == "date") return D::dtDateTime;
      if (starts_with(t, "timestamp")) return D::dtDateTimeStamp;
      return D::dtUnknown;
    default:
      return D::dtUnknown;
  }
}

Dataset shape_meta_info(int rdbms_kind, MetaInfoKind kind, const Dataset &rows) {
  Dataset out = empty_layout(kind);
  const auto &cols = layout(kind);
  std::vector<int> source(cols.size());
  for (std::size_t i = 0; i < cols.size(); ++i) source[i] = rows.field_index(cols[i].name);

  const bool fields = kind == MetaInfoKind::mkTableFields;
  const int c_typename = rows.field_index("COLUMN_TYPENAME");
  const int c_fulltype = rows.field_index("COLUMN_FULLTYPE");
  const int c_length = rows.field_index("COLUMN_LENGTH");
  const int c_precision = rows.field_index("COLUMN_PRECISION");
  const int c_scale = rows.field_index("COLUMN_SCALE");
  const int c_nullable = rows.field_index("IS_NULLABLE");
  const int c_default = rows.field_index("HAS_DEFAULT");
  const int c_autoinc = rows.field_index("IS_AUTOINC");
  const int c_fixed = rows.field_index("IS_FIXED");

  out.reserve(rows.row_count());
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    std::int64_t data_type = 0, attributes = 0;
    if (fields) {
      const auto length = static_cast<int>(int_at(rows, r, c_length));
      const auto precision = static_cast<int>(int_at(rows, r, c_precision));
      const auto scale = static_cast<int>(int_at(rows, r, c_scale));
      const DataType t = data_type_of(rdbms_kind, text_at(rows, r, c_typename), length, precision, scale,
                                      text_at(rows, r, c_fulltype));
      data_type = static_cast<int>(t);
      if (is_blob(t)) attributes |= attribute_bit(ColumnAttribute::caBlobData);
      else attributes |= attribute_bit(ColumnAttribute::caSearchable);
      if (int_at(rows, r, c_nullable) != 0) attributes |= attribute_bit(ColumnAttribute::caAllowNull);
      if (int_at(rows, r, c_fixed) != 0) attributes |= attribute_bit(ColumnAttribute::caFixedLen);
      if (int_at(rows, r, c_autoinc) != 0) attributes |= attribute_bit(ColumnAttribute::caAutoInc);
      if (int_at(rows, r, c_default) != 0) attributes |= attribute_bit(ColumnAttribute::caDefault);
    }
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const int column = static_cast<int>(i);
      const std::string name = cols[i].name;
      if (name == "RECNO") {
        out.append_int(column, r + 1);
      } else if (fields && name == "COLUMN_DATATYPE") {
        out.append_int(column, data_type);
      } else if (fields && name == "COLUMN_ATTRIBUTES") {
        out.append_int(column, attributes);
      } else if (source[i] < 0 || rows.is_null(r, source[i])) {
        out.append_null(column);
      } else if (cols[i].type == Col::Int) {
        out.append_int(column, rows.as_int64(r, source[i]));
      } else {
        out.append_text(column, rows.as_string(r, source[i]));
      }
    }
    out.commit_row();
  }
  return out;
}

CatalogStatement meta_info_statement(int rdbms_kind, const MetaInfoRequest &request) {
  switch (rdbms_kind) {
    case kPostgres: return pg_statement(request);
    case kMySQL: return my_statement(request);
    case kFirebird: return fb_statement(request);
    case kMSSQL: return ms_statement(request);
    case kOracle: return ora_statement(request);
    default:
      throw NotSupported("Catalog queries are not available for this engine (kind " + std::to_string(rdbms_kind) + ")");
  }
}

Dataset meta_info(Connection &connection, const MetaInfoRequest &request) {
  const int kind = connection.rdbms_kind();
  const CatalogStatement statement = meta_info_statement(kind, request);
  if (statement.sql.empty()) return empty_layout(request.kind);
  return shape_meta_info(kind, request.kind, run_catalog_query(connection, statement));
}

Dataset run_catalog_query(Connection &connection, const CatalogStatement &statement) {
  count_catalog_statement(connection);
  Query query(connection);
  query.set_sql(statement.sql);
  for (const auto &[name, value] : statement.params) query.param_by_name(name).set(value);
  query.open();
  Dataset rows = query.take_dataset();
  query.close();
  return rows;
}

void sort_rows(Dataset &dataset, std::string_view index_field_names) {
  std::vector<int> keys;
  std::size_t start = 0;
  while (start <= index_field_names.size()) {
    std::size_t end = index_field_names.find(';', start);
    if (end == std::string_view::npos) end = index_field_names.size();
    const std::string_view name = index_field_names.substr(start, end - start);
    if (!name.empty()) {
      const int column = dataset.field_index(name);
      if (column < 0) throw Exception("Field '" + std::string(name) + "' not found");
      keys.push_back(column);
    }
    start = end + 1;
  }
  std::vector<std::int64_t> order(static_cast<std::size_t>(dataset.row_count()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
    for (int column : keys) {
      const bool na = dataset.is_null(a, column), nb = dataset.is_null(b, column);
      if (na != nb) return na;  // nulls first
      if (na) continue;
      if (dataset.storage(column) == StorageKind::Text || dataset.storage(column) == StorageKind::Bytes) {
        const int c = dataset.as_text(a, column).compare(dataset.as_text(b, column));
        if (c != 0) return c < 0;
      } else {
        const double x = dataset.as_double(a, column), y = dataset.as_double(b, column);
        if (x != y) return x < y;
      }
    }
    return false;
  });
  if (std::is_sorted(order.begin(), order.end())) return;
  dataset = dataset.copy_rows(order);
}

// ---------------------------------------------------------------- source texts

CatalogStatement source_statement(int rdbms_kind, SourceKind kind, const std::string &schema,
                                  const std::string &name) {
  std::vector<std::pair<std::string, std::string>> schema_and_name{{"SchemaName", schema}, {"Name", name}};
  switch (rdbms_kind) {
    case kPostgres:
      if (kind == SourceKind::View)
        return with(
            "select pg_catalog.pg_get_viewdef(c.oid, true) from pg_catalog.pg_class c"
            " join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
            " where n.nspname = " + pg_schema(":SchemaName") + " and c.relname = :Name and c.relkind in ('v', 'm')",
            schema_and_name);
      return with(std::string("select pg_catalog.pg_get_functiondef(p.oid) from pg_catalog.pg_proc p"
                              " join pg_catalog.pg_namespace n on n.oid = p.pronamespace"
                              " where n.nspname = " + pg_schema(":SchemaName") + " and p.proname = :Name and p.prokind = ") +
                      (kind == SourceKind::Function ? "'f'" : "'p'") + " order by p.oid",
                  schema_and_name);
    case kMySQL:
      // SHOW CREATE takes no parameters; the catalog holds the same text.
      if (kind == SourceKind::View)
        return with(
            "select VIEW_DEFINITION from information_schema.VIEWS"
            " where TABLE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database()) and TABLE_NAME = :Name",
            schema_and_name);
      return with(std::string("select ROUTINE_DEFINITION from information_schema.ROUTINES"
                              " where ROUTINE_SCHEMA = coalesce(nullif(nullif(:SchemaName, ''), '*'), database())"
                              " and ROUTINE_NAME = :Name and ROUTINE_TYPE = ") +
                      (kind == SourceKind::Function ? "'FUNCTION'" : "'PROCEDURE'"),
                  schema_and_name);
    case kFirebird:
      switch (kind) {
        case SourceKind::View:
          return with("select r.rdb$view_source from rdb$relations r"
                      " where r.rdb$relation_name = :Name and r.rdb$view_blr is not null",
                      {{"Name", name}});
        case SourceKind::Procedure:
          return with("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :Name"
                      " and RDB$PACKAGE_NAME is null",
                      {{"Name", name}});
        case SourceKind::Function:
          return with("select rdb$function_source from rdb$functions where rdb$function_name = :Name"
                      " and rdb$package_name is null",
                      {{"Name", name}});
      }
      break;
    case kMSSQL:
      // Resolved in the given schema, not the login's default one.
      return with(
          "SELECT OBJECT_DEFINITION (OBJECT_ID( QUOTENAME(coalesce(nullif(:SchemaName, ''), schema_name()))"
          " + '.' + QUOTENAME(:Name) ))",
          schema_and_name);
    case kOracle: {
      const char *type = kind == SourceKind::View ? "VIEW" : kind == SourceKind::Function ? "FUNCTION" : "PROCEDURE";
      return with(std::string("select dbms_metadata.get_ddl('") + type + "', :Name, :SchemaName ) from dual",
                  schema_and_name);
    }
    default:
      break;
  }
  throw NotSupported("Object source is not available for this engine (kind " + std::to_string(rdbms_kind) + ")");
}

// ---------------------------------------------------------------- counting seam

namespace {
std::mutex &counters_mutex() {
  static std::mutex m;
  return m;
}
std::vector<CatalogStatementCounter *> &counters() {
  static std::vector<CatalogStatementCounter *> list;
  return list;
}
}  // namespace

CatalogStatementCounter::CatalogStatementCounter(const Connection &connection) : connection_(&connection) {
  std::lock_guard<std::mutex> lock(counters_mutex());
  counters().push_back(this);
}

CatalogStatementCounter::~CatalogStatementCounter() {
  std::lock_guard<std::mutex> lock(counters_mutex());
  auto &list = counters();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int CatalogStatementCounter::count() const {
  std::lock_guard<std::mutex> lock(counters_mutex());
  return count_;
}

void CatalogStatementCounter::reset() {
  std::lock_guard<std::mutex> lock(counters_mutex());
  count_ = 0;
}

void count_catalog_statement(const Connection &connection) {
  std::lock_guard<std::mutex> lock(counters_mutex());
  for (CatalogStatementCounter *counter : counters())
    if (counter->connection_ == &connection) ++counter->count_;
}

}  // namespace dbc
