#pragma once
// The catalog statement files of every engine (catalog/<engine>/<kind>.sql).
//
// A file holds one statement. Lines starting with "--" are comments. A line ending in
// "--? <switches>" is kept only when every switch holds ("!name" when it does not);
// the switches choose fixed text only (which table kinds, which scope, whether an
// object is named), never a value: every name goes in as a bound ":NAME" parameter.
//
// Switches: tables, views (the table kinds asked for), system, user (a scope filter
// to system objects or to the others; neither when both or none are asked for),
// object (an object is named), index (both a table and one of its indexes are named),
// known (the caller names the objects of the kinds it wants, so a statement whose
// catalog pays dearly for telling tables from views may leave that to the client).
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace dbc {

struct CatalogSwitches {
  bool tables = false;
  bool views = false;
  bool system = false;
  bool user = false;
  bool object = false;
  bool index = false;
  bool known = false;
};

// The text of catalog/<engine>/<kind>.sql with the lines the switches keep; nothing
// when there is no such file. Raises dbc::Exception on a switch it does not know.
std::optional<std::string> catalog_text(std::string_view engine, std::string_view kind,
                                        const CatalogSwitches &switches = {});

// Whether a text holds the parameter marker ":name".
bool has_param_marker(std::string_view sql, std::string_view name);

}  // namespace dbc
