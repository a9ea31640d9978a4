#pragma once
// What the batch move's readers, writers and run share and nobody else needs.
#include <QString>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "batchmove/batchmove.h"
#include "dbclient/dbc.errors.h"

namespace bm {

[[noreturn]] inline void Fail(const QString &aText) {
  throw dbc::Error::make(0, aText.toStdString(), dbc::ErrorKind::Other);
}

// Two lowercase hexadecimal digits for each byte, appended to out.
void AppendHex(std::string &out, std::string_view bytes);

inline bool IsTextStorage(dbc::StorageKind k) { return k == dbc::StorageKind::Text; }

inline bool IsExactDecimal(dbc::FieldType t) {
  return t == dbc::FieldType::ftBCD || t == dbc::FieldType::ftFMTBcd;
}

// Whether a text is a number of any length (a numeric column may hold more digits than a
// double, and its text goes on as it is): JSON's grammar (no "+", no leading zeros, digits
// on both sides of a point), or a decimal text as a text file may hold it, which also
// takes a "+", "5." and ".5". Neither takes the words for the points no digits name.
enum class NumberGrammar { Json, Decimal };
bool IsNumberText(const QString &aText, NumberGrammar aGrammar);

// MySQL and MariaDB tables (batchmove.tabletarget.cpp).
// Whether a table (its name as SQL text) belongs to an engine with transactions
// (InnoDB), whose failed statement leaves nothing behind, or to one without (MyISAM,
// Aria, MEMORY); nothing when it cannot be told (a view, say).
std::optional<bool> MySqlTableRollsBack(dbc::Connection &aConnection, const QString &aTable);
// Whether the server says at which row a failed statement of many rows stopped.
bool MySqlNamesFailedRow(dbc::Connection &aConnection);
// That row (from 1) of the statement that just failed; 0 when the server does not say.
int MySqlFailedRow(dbc::Connection &aConnection);
// A session strict for transactional tables only cuts a bad value of a statement's
// second or later row into a table without transactions, with a mere warning, where
// it refuses the same row on its own: the session is made strict for every table, and
// the mode it had is given back (nothing when it stays as it was).
std::optional<std::string> MySqlStrictForBatches(dbc::Connection &aConnection);
void SetMySqlMode(dbc::Connection &aConnection, const std::string &aMode);

// Column names, ignoring ASCII case, to their first position: built once, so that
// matching the columns of a wide file costs as much as the file, not its square.
class ColumnIndex {
 public:
  explicit ColumnIndex(const std::vector<dbc::FieldDef> &aFields) {
    fIndex.reserve(aFields.size());
    for (std::size_t i = 0; i < aFields.size(); ++i) fIndex.emplace(Key(aFields[i].name), static_cast<int>(i));
  }
  // -1 when no column has the name.
  int Find(std::string_view aName) const {
    const auto it = fIndex.find(Key(aName));
    return it == fIndex.end() ? -1 : it->second;
  }

 private:
  static std::string Key(std::string_view aName) {
    std::string k(aName);
    for (char &c : k)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return k;
  }
  std::unordered_map<std::string, int> fIndex;
};

}  // namespace bm
