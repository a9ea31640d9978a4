#pragma once
// What the batch move's readers, writers and run share and nobody else needs.
#include <QString>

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

// Whether a MySQL or MariaDB table (its name as SQL text) belongs to an engine with
// transactions (InnoDB), whose failed statement leaves nothing behind; false for
// MyISAM, Aria, MEMORY, a view, or a table whose engine cannot be told.
bool MySqlTableRollsBack(dbc::Connection &aConnection, const QString &aTable);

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
