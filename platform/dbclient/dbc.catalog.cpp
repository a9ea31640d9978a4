#include "dbclient/dbc.catalog.h"

#include <map>
#include <vector>

#include "dbclient/dbc.ascii.h"
#include "dbclient/dbc.embedded.h"
#include "dbclient/dbc.metainfo.h"

namespace dbc {
namespace {

// The catalog folder of each RDBMS kind.
struct EngineFolder {
  int rdbms_kind;
  std::string_view folder;
};
constexpr EngineFolder kEngineFolders[] = {
    {1, "oracle"}, {2, "mssql"}, {4, "mysql"}, {9, "firebird"}, {11, "postgres"},
};

std::string_view folder_of(int rdbms_kind) {
  for (const EngineFolder &e : kEngineFolders)
    if (e.rdbms_kind == rdbms_kind) return e.folder;
  return {};
}

// The file of each request kind; kinds without one have no rows on any engine.
struct KindFile {
  MetaInfoKind kind;
  std::string_view file;
};
constexpr KindFile kKindFiles[] = {
    {MetaInfoKind::mkSchemas, "schemas"},
    {MetaInfoKind::mkTables, "tables"},
    {MetaInfoKind::mkTableFields, "table_fields"},
    {MetaInfoKind::mkIndexes, "indexes"},
    {MetaInfoKind::mkIndexFields, "index_fields"},
    {MetaInfoKind::mkPrimaryKey, "primary_key"},
    {MetaInfoKind::mkPrimaryKeyFields, "primary_key_fields"},
    {MetaInfoKind::mkGenerators, "generators"},
    {MetaInfoKind::mkPackages, "packages"},
    {MetaInfoKind::mkProcs, "procs"},
};

std::string_view file_of(MetaInfoKind kind) {
  for (const KindFile &k : kKindFiles)
    if (k.kind == kind) return k.file;
  return {};
}

// Statements that come back unordered and are put in order on the client: the server
// would sort every wide row whole, where the client orders row numbers by a narrow key.
struct ClientOrder {
  int rdbms_kind;
  MetaInfoKind kind;
  std::string_view fields;
  // Only when the caller names its objects, which then come in the order of its list:
  // the engine's names sort by a collation the client does not have, and the list is
  // in that order already, as the engine's own table list gave it.
  bool by_known_objects = false;
};
constexpr ClientOrder kClientOrders[] = {
    // Sorting the 50,000 rows of a 5,000-table schema costs PostgreSQL half again the
    // time of the query itself, MariaDB a sixth.
    {11, MetaInfoKind::mkTableFields, "TABLE_NAME;COLUMN_POSITION"},
    {4, MetaInfoKind::mkTableFields, "TABLE_NAME;COLUMN_POSITION", true},
};

void set_client_order(int rdbms_kind, const MetaInfoRequest &request, CatalogStatement &statement) {
  for (const ClientOrder &o : kClientOrders)
    if (o.rdbms_kind == rdbms_kind && o.kind == request.kind && (!o.by_known_objects || request.known_objects)) {
      statement.client_order = o.fields;
      statement.order_by_known_objects = o.by_known_objects;
    }
}

// One kept line of a file: its text and the switches it needs.
struct Line {
  std::string_view text;
  std::vector<std::pair<std::string_view, bool>> needs;  // switch, wanted value
};

bool switch_value(const CatalogSwitches &s, std::string_view name, std::string_view file) {
  if (name == "tables") return s.tables;
  if (name == "views") return s.views;
  if (name == "system") return s.system;
  if (name == "user") return s.user;
  if (name == "object") return s.object;
  if (name == "index") return s.index;
  if (name == "known") return s.known;
  throw Exception("The catalog text " + std::string(file) + " uses an unknown switch '" + std::string(name) + "'");
}

std::vector<Line> parse(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    Line line;
    if (const std::size_t guard = raw.find("--?"); guard != std::string_view::npos) {
      std::string_view words = raw.substr(guard + 3);
      raw = raw.substr(0, guard);
      while (!(words = trim_blanks(words)).empty()) {
        std::size_t stop = 0;
        while (stop < words.size() && !is_blank(words[stop])) ++stop;
        std::string_view word = words.substr(0, stop);
        words.remove_prefix(stop);
        const bool wanted = word.front() != '!';
        if (!wanted) word.remove_prefix(1);
        line.needs.emplace_back(word, wanted);
      }
    }
    line.text = trim_blanks(raw);
    if (line.text.empty() || line.text.starts_with("--")) continue;
    lines.push_back(std::move(line));
  }
  return lines;
}

// Every file parsed once, by name.
const std::map<std::string_view, std::vector<Line>, std::less<>> &parsed_texts() {
  static const std::map<std::string_view, std::vector<Line>, std::less<>> all = [] {
    std::map<std::string_view, std::vector<Line>, std::less<>> map;
    for (const EmbeddedText &t : catalog_texts()) map.emplace(t.name, parse(t.text));
    return map;
  }();
  return all;
}

// Which of tables and views a request wants; neither given means both.
CatalogSwitches switches_of(const MetaInfoRequest &r) {
  CatalogSwitches s;
  if (r.table_kinds.empty()) {
    s.tables = s.views = true;
  } else {
    s.tables = r.table_kinds.contains(TableKind::tkTable) || r.table_kinds.contains(TableKind::tkTempTable) ||
               r.table_kinds.contains(TableKind::tkLocalTable);
    s.views = r.table_kinds.contains(TableKind::tkView);
  }
  const bool mine = r.scopes.contains(ObjectScope::osMy) || r.scopes.contains(ObjectScope::osOther);
  const bool system = r.scopes.contains(ObjectScope::osSystem);
  s.system = system && !mine;
  s.user = mine && !system;
  s.object = !r.object.empty();
  s.index = !r.base_object.empty() && !r.object.empty();
  s.known = r.known_objects.has_value();
  return s;
}

// The statement with those of the candidate values whose markers its text holds.
CatalogStatement bind(std::string sql, const std::vector<std::pair<std::string, std::string>> &values) {
  CatalogStatement statement;
  statement.sql = std::move(sql);
  for (const auto &[name, value] : values)
    if (has_param_marker(statement.sql, name)) statement.params.emplace_back(name, value);
  return statement;
}

}  // namespace

std::optional<std::string> catalog_text(std::string_view engine, std::string_view kind,
                                        const CatalogSwitches &switches) {
  std::string name(engine);
  name += '/';
  name += kind;
  const auto &all = parsed_texts();
  const auto found = all.find(name);
  if (found == all.end()) return std::nullopt;
  std::string sql;
  for (const Line &line : found->second) {
    bool keep = true;
    for (const auto &[word, wanted] : line.needs) keep = (switch_value(switches, word, name) == wanted) && keep;
    if (!keep) continue;
    if (!sql.empty()) sql += '\n';
    sql += line.text;
  }
  return sql;
}

bool has_param_marker(std::string_view sql, std::string_view name) {
  const auto word = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  };
  for (std::size_t at = sql.find(':'); at != std::string_view::npos; at = sql.find(':', at + 1)) {
    if (at > 0 && sql[at - 1] == ':') continue;
    if (sql.compare(at + 1, name.size(), name) != 0) continue;
    const std::size_t after = at + 1 + name.size();
    if (after >= sql.size() || !word(sql[after])) return true;
  }
  return false;
}

CatalogStatement meta_info_statement(int rdbms_kind, const MetaInfoRequest &request) {
  const std::string_view engine = folder_of(rdbms_kind);
  if (engine.empty())
    throw NotSupported("Catalog queries are not available for this engine (kind " + std::to_string(rdbms_kind) + ")");
  const std::string_view file = file_of(request.kind);
  if (file.empty()) return {};
  std::optional<std::string> sql = catalog_text(engine, file, switches_of(request));
  if (!sql) return {};  // the engine has nothing of this kind
  // The index kinds name their table by the base object, else by the object.
  const std::string &table = request.base_object.empty() ? request.object : request.base_object;
  CatalogStatement statement =
      bind(std::move(*sql), {{"SCHEMA", request.schema}, {"OBJECT", request.object}, {"TABLE", table}});
  set_client_order(rdbms_kind, request, statement);
  return statement;
}

CatalogStatement source_statement(int rdbms_kind, SourceKind kind, const std::string &schema,
                                  const std::string &name) {
  const std::string_view engine = folder_of(rdbms_kind);
  const char *file = kind == SourceKind::View ? "view_source" : kind == SourceKind::Function ? "function_source"
                                                                                              : "procedure_source";
  // One text may serve every kind ("source").
  std::optional<std::string> sql;
  if (!engine.empty()) sql = catalog_text(engine, file);
  if (!engine.empty() && !sql) sql = catalog_text(engine, "source");
  if (!sql)
    throw NotSupported("Object source is not available for this engine (kind " + std::to_string(rdbms_kind) + ")");
  return bind(std::move(*sql), {{"SchemaName", schema}, {"Name", name}});
}

CatalogStatement catalog_statement(int rdbms_kind, std::string_view name,
                                   const std::vector<std::pair<std::string, std::string>> &values) {
  const std::string_view engine = folder_of(rdbms_kind);
  std::optional<std::string> sql;
  if (!engine.empty()) sql = catalog_text(engine, name);
  if (!sql)
    throw NotSupported("The catalog statement '" + std::string(name) + "' is not available for this engine (kind " +
                       std::to_string(rdbms_kind) + ")");
  return bind(std::move(*sql), values);
}

}  // namespace dbc
