/*
 * Holds the in-memory schema model and the text helpers it relies on. A TRDBMSSchema maps
 * lowercase schema names to TRDBMSObjects, each owning a My and a System scope; each scope owns
 * table and view dictionaries keyed by lowercase name, plus lists of packages, routines, triggers
 * and sequences. Look-ups through Use are get-or-create, so they never return null, and the Clear
 * methods empty contents while keeping the containers. Sorted walks order entries by their
 * lowercase keys in UTF-16 code-unit order, so matching and ordering ignore ASCII case only.
 */
#include "metadata/rdbms.schema.h"

#include "dbclient/dbc.errors.h"

#include <QHashFunctions>

#include <algorithm>

// Lowers only A to Z; accented and other non-ASCII letters stay as they are, so "ÄBC" becomes
// "Äbc". Every dictionary key in the model passes through this.
QString AsciiLowerCase(const QString &aText) {
  const auto isUpper = [](QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; };
  const auto first = std::find_if(aText.cbegin(), aText.cend(), isUpper);
  // Text without an ASCII capital comes back as the same implicitly shared QString.
  if (first == aText.cend()) return aText;  // shares the text, no copy
  QString result = aText;
  for (QChar &c : result) {
    // Adding 32 ('a' minus 'A') maps 'A' (65) to 'a' (97).
    if (isUpper(c)) c = QChar(static_cast<char16_t>(c.unicode() + (u'a' - u'A')));
  }
  return result;
}

// Case-insensitive only for ASCII letters: "Orders" equals "ORDERS", but "É" and "é" differ; texts
// of different length never match.
bool AsciiSameText(const QString &aLeft, const QString &aRight) {
  if (aLeft.size() != aRight.size()) return false;
  const auto lower = [](char16_t c) -> char16_t {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
  };
  for (qsizetype i = 0; i < aLeft.size(); ++i) {
    if (lower(aLeft[i].unicode()) != lower(aRight[i].unicode())) return false;
  }
  return true;
}

// Compares UTF-16 code units, not locale order, so capitals sort before small letters ("Z" before
// "a") and a prefix sorts first ("AB" before "ABC"); sorted walks apply it to lowercase keys,
// where case then has no effect.
bool OrdinalLess(const QString &aLeft, const QString &aRight) {
  return std::lexicographical_compare(aLeft.utf16(), aLeft.utf16() + aLeft.size(), aRight.utf16(),
                                      aRight.utf16() + aRight.size());
}

// Drops the tags and keeps the order.
QStringList TaggedTexts(const TRDBMSTaggedStrings &aList) {
  QStringList texts;
  texts.reserve(aList.size());
  for (const TRDBMSTaggedString &item : aList) texts.append(item.Text);
  return texts;
}

// Each set flag adds one space-led token in this fixed order; autoinc plus not-null gives " inc
// !nul", no flags give an empty string, so callers can append it right after the type and size.
QString FormatColumnAttributes(bool aAutoInc, bool aNotNull, bool aHasDefault, bool aBlob) {
  QString result;
  if (aAutoInc) result += QStringLiteral(" inc");
  if (aNotNull) result += QStringLiteral(" !nul");
  if (aHasDefault) result += QStringLiteral(" def");
  if (aBlob) result += QStringLiteral(" blb");
  return result;
}

// Keys reaching the dictionaries are already lowercased by their callers, so this hash itself
// stays case-sensitive.
std::size_t TRDBMSKeyHash::operator()(const QString &aKey) const noexcept {
  return qHash(aKey);
}

namespace {

// Names in list order, each with the spelling its object was created with.
template <class T>
QStringList NamesOf(const TRDBMSOwningList<T> &aList) {
  QStringList names;
  names.reserve(aList.Count());
  for (const T *item : aList) names.append(item->ObjectName());
  return names;
}

// Linear scan; ASCII case is ignored.
template <class T>
bool ListHasName(const TRDBMSOwningList<T> &aList, const QString &aName) {
  return std::any_of(aList.begin(), aList.end(),
                     [&aName](const T *item) { return AsciiSameText(item->ObjectName(), aName); });
}

// The entries of a dictionary ordered by their keys (the walks that are sorted).
template <class Map>
auto SortedValues(const Map &aMap) {
  using Entry = typename Map::value_type;
  // The dictionaries are unordered, so pointers to their entries are collected and sorted instead
  // of copying the entries.
  std::vector<const Entry *> entries;
  entries.reserve(aMap.size());
  for (const Entry &entry : aMap) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const Entry *a, const Entry *b) { return OrdinalLess(a->first, b->first); });
  // Raw pointers still owned by the dictionary; they dangle once that dictionary is cleared.
  std::vector<typename Map::mapped_type::pointer> values;
  values.reserve(entries.size());
  for (const Entry *entry : entries) values.push_back(entry->second.get());
  return values;
}

}  // namespace

// ---- named objects ----

TRDBMSNamedObject::TRDBMSNamedObject(const QString &aObjectName) : fObjectName(aObjectName) {}
TRDBMSNamedObject::~TRDBMSNamedObject() = default;

TRDBMSSchemaObject::TRDBMSSchemaObject(const QString &aObjectName) : TRDBMSNamedObject(aObjectName) {}
TRDBMSSchemaObject::TRDBMSSchemaObject(const QString &aSchemaName, const QString &aObjectName)
    : TRDBMSNamedObject(aObjectName), fSchemaName(aSchemaName) {}
TRDBMSSchemaObject::~TRDBMSSchemaObject() = default;

TRDBMSParameter::TRDBMSParameter(const QString &aObjectName) : TRDBMSNamedObject(aObjectName) {}
TRDBMSParameter::~TRDBMSParameter() = default;

TRDBMSParametersObject::TRDBMSParametersObject(const QString &aObjectName)
    : TRDBMSSchemaObject(aObjectName) {}
TRDBMSParametersObject::TRDBMSParametersObject(const QString &aSchemaName, const QString &aObjectName)
    : TRDBMSSchemaObject(aSchemaName, aObjectName) {}
TRDBMSParametersObject::TRDBMSParametersObject(const QString &aSchemaName, const QString &aObjectName,
                                               TRDBMSParameterObjectKind aKind,
                                               TRDBMSParameterObjectState aState)
    : TRDBMSSchemaObject(aSchemaName, aObjectName), fKind(aKind), fState(aState) {}
TRDBMSParametersObject::~TRDBMSParametersObject() = default;

// The list takes ownership of the new parameter; the returned pointer stays owned by it.
TRDBMSParameter *TRDBMSParametersObject::AddParameter(const QString &aParameterName) {
  return fParameterList.Add(std::make_unique<TRDBMSParameter>(aParameterName));
}

void TRDBMSParametersObject::ClearParameters() { fParameterList.Clear(); }

QStringList TRDBMSParametersObject::GetList() const { return NamesOf(fParameterList); }

// Overwrites aList rather than appending to it.
void TRDBMSParametersObject::LoadList(QStringList &aList) const { aList = NamesOf(fParameterList); }

TRDBMSColumn::TRDBMSColumn(const QString &aObjectName) : TRDBMSNamedObject(aObjectName) {}
TRDBMSColumn::~TRDBMSColumn() = default;

// A new column with the same name, description and the property fields copied below; a field added
// to TRDBMSColumnProperties is not copied unless it is also added here.
std::unique_ptr<TRDBMSColumn> TRDBMSColumn::Clone() const {
  auto copy = std::make_unique<TRDBMSColumn>(ObjectName());
  copy->SetObjectDescription(ObjectDescription());
  TRDBMSColumnProperties &target = copy->Properties();
  target.InPrimaryKey = fProperties.InPrimaryKey;
  target.Typename = fProperties.Typename;
  target.DataType = fProperties.DataType;
  target.Precision = fProperties.Precision;
  target.Scale = fProperties.Scale;
  target.Length = fProperties.Length;
  target.DefaultValue = fProperties.DefaultValue;
  target.Attr_AutoInc = fProperties.Attr_AutoInc;
  target.Attr_NotNull = fProperties.Attr_NotNull;
  target.Attr_Default = fProperties.Attr_Default;
  target.Attr_Blob = fProperties.Attr_Blob;
  target.RunningNumber = fProperties.RunningNumber;
  target.DDL = fProperties.DDL;
  return copy;
}

TRDBMSIndexColumn::TRDBMSIndexColumn(const QString &aObjectName) : TRDBMSNamedObject(aObjectName) {}
TRDBMSIndexColumn::~TRDBMSIndexColumn() = default;

// Unlike the column clone, copies the properties with one assignment, so every property field
// comes along.
std::unique_ptr<TRDBMSIndexColumn> TRDBMSIndexColumn::Clone() const {
  auto copy = std::make_unique<TRDBMSIndexColumn>(ObjectName());
  copy->SetObjectDescription(ObjectDescription());
  copy->Properties() = fProperties;
  return copy;
}

// ---- columns, indexes, tables ----

TRDBMSColumnsObject::TRDBMSColumnsObject(const QString &aObjectName) : TRDBMSNamedObject(aObjectName) {}
TRDBMSColumnsObject::~TRDBMSColumnsObject() = default;

TRDBMSColumn *TRDBMSColumnsObject::AddColumn(const QString &aColumnName) {
  return fColumnList.Add(std::make_unique<TRDBMSColumn>(aColumnName));
}
void TRDBMSColumnsObject::ClearColumns() { fColumnList.Clear(); }
QStringList TRDBMSColumnsObject::GetList() const { return NamesOf(fColumnList); }
void TRDBMSColumnsObject::LoadColumnsList(QStringList &aList) const { aList = NamesOf(fColumnList); }
// True when any column's name matches, ignoring ASCII case.
bool TRDBMSColumnsObject::HasColumn(const QString &aColumnName) const {
  return ListHasName(fColumnList, aColumnName);
}

TRDBMSIndexObject::TRDBMSIndexObject(const QString &aObjectName) : TRDBMSNamedObject(aObjectName) {}
TRDBMSIndexObject::~TRDBMSIndexObject() = default;

TRDBMSIndexColumn *TRDBMSIndexObject::AddColumn(const QString &aColumnName) {
  return fColumnList.Add(std::make_unique<TRDBMSIndexColumn>(aColumnName));
}
void TRDBMSIndexObject::ClearColumns() { fColumnList.Clear(); }
QStringList TRDBMSIndexObject::GetList() const { return NamesOf(fColumnList); }
void TRDBMSIndexObject::LoadColumnsList(QStringList &aList) const { aList = NamesOf(fColumnList); }
bool TRDBMSIndexObject::HasColumn(const QString &aColumnName) const {
  return ListHasName(fColumnList, aColumnName);
}

TRDBMSTable::TRDBMSTable(const QString &aSchemaName, const QString &aName)
    : TRDBMSColumnsObject(aName), fSchemaName(aSchemaName) {}
TRDBMSTable::~TRDBMSTable() = default;

// Example: schema "sales" and table "Orders" give "sales.Orders"; the NexusDB schema "*" gives
// "*.Orders"; an empty schema gives the bare name.
QString TRDBMSTable::FQName() const {
  if (fSchemaName.isEmpty()) return ObjectName();
  return fSchemaName + QLatin1Char('.') + ObjectName();
}

// Empties columns, primary key, indexes, constraints, triggers and DDL, but keeps the table's
// name, schema and its entry in the scope.
void TRDBMSTable::Clear() {
  ClearColumns();
  fPrimaryKey.Clear();
  fIndexes.Clear();
  fConstraints.Clear();
  fTriggers.Clear();
  fDDL = {};
}

// ---- tables of a scope ----

TRDBMSTables::TRDBMSTables(const QString &aSchema) : fSchema(aSchema) {}
TRDBMSTables::~TRDBMSTables() = default;

// Get-or-create: "Orders" and "ORDERS" reach the same entry, and the table keeps the spelling of
// the first call, which is what lists and FQName show.
TRDBMSTable *TRDBMSTables::Use(const QString &aTable) {
  const QString key = AsciiLowerCase(aTable);
  auto it = fTableList.find(key);
  if (it == fTableList.end())
    it = fTableList.emplace(key, std::make_unique<TRDBMSTable>(fSchema, aTable)).first;
  return it->second.get();
}

// Checks without creating an entry, unlike Use.
bool TRDBMSTables::Exists(const QString &aTableName) const {
  return fTableList.find(AsciiLowerCase(aTableName)) != fTableList.end();
}

// Destroys every table, so pointers obtained from Use or from the sorted lists dangle afterwards.
void TRDBMSTables::Clear() { fTableList.clear(); }

std::vector<TRDBMSTable *> TRDBMSTables::SortedTables() const { return SortedValues(fTableList); }

// Appends to aList rather than replacing it, in lowercase-name order, each entry tagged with
// aObjectType.
void TRDBMSTables::GetList(TRDBMSTaggedStrings &aList, bool aFQName, std::int32_t aObjectType) const {
  const std::vector<TRDBMSTable *> tables = SortedTables();
  aList.reserve(aList.size() + static_cast<qsizetype>(tables.size()));
  for (const TRDBMSTable *table : tables)
    aList.append(TRDBMSTaggedString{aFQName ? table->FQName() : table->ObjectName(), aObjectType});
}

// Both shorter forms tag entries with 0.
void TRDBMSTables::GetList(TRDBMSTaggedStrings &aList, bool aFQName) const { GetList(aList, aFQName, 0); }

TRDBMSTaggedStrings TRDBMSTables::GetList(bool aFQName) const {
  TRDBMSTaggedStrings list;
  GetList(list, aFQName, 0);
  return list;
}

// Order follows the hash table and may differ between runs; an empty callback does nothing.
void TRDBMSTables::WalkUnsorted(const TRefToRDBMSTable &aRefToTable) const {
  if (!aRefToTable) return;
  // A snapshot, so that a callback which adds a table does not upset the walk.
  std::vector<TRDBMSTable *> tables;
  tables.reserve(fTableList.size());
  for (const auto &entry : fTableList) tables.push_back(entry.second.get());
  for (TRDBMSTable *table : tables) aRefToTable(table);
}

// Also walks a snapshot, so a callback that adds a table does not disturb the loop, though that
// new table is not visited.
void TRDBMSTables::ForEachSorted(const TProcedure_RDBMSTable &aProc) const {
  if (!aProc) return;
  for (TRDBMSTable *table : SortedTables()) aProc(table);
}

// ---- scopes and schemas ----

TRNBMSScope::TRNBMSScope(const QString &aSchemaName, TRDBMSScopeKind aScopeKind)
    : fSchemaName(aSchemaName),
      fScopeKind(aScopeKind),
      fTableList(std::make_unique<TRDBMSTables>(aSchemaName)),
      fViewList(std::make_unique<TRDBMSTables>(aSchemaName)) {}
TRNBMSScope::~TRNBMSScope() = default;

// Empties both dictionaries and all five lists; the scope object and its kind remain.
void TRNBMSScope::Clear() {
  fTableList->Clear();
  fViewList->Clear();
  fPackages.Clear();
  fStoredFunctions.Clear();
  fStoredProcedures.Clear();
  fTriggers.Clear();
  fSequences.Clear();
}

// Both scopes exist from construction on, so getScope never returns null for My or System.
TRDBMSObjects::TRDBMSObjects(const QString &aSchemaName)
    : fSchema(aSchemaName),
      fMy(std::make_unique<TRNBMSScope>(aSchemaName, TRDBMSScopeKind::skMy)),
      fSystem(std::make_unique<TRNBMSScope>(aSchemaName, TRDBMSScopeKind::skSystem)) {}
TRDBMSObjects::~TRDBMSObjects() = default;

TRNBMSScope *TRDBMSObjects::getScope(TRDBMSScopeKind aIndex) const {
  switch (aIndex) {
    case TRDBMSScopeKind::skMy:
      return fMy.get();
    case TRDBMSScopeKind::skSystem:
      return fSystem.get();
    default:
      // Thrown for any kind other than My and System, before anything is read or cleared.
      throw dbc::Exception("Invalid Scope");
  }
}

// Empties both scopes; the TRDBMSObjects itself stays in the schema map.
void TRDBMSObjects::Clear() {
  fMy->Clear();
  fSystem->Clear();
}

TRDBMSSchema::TRDBMSSchema() = default;
TRDBMSSchema::~TRDBMSSchema() = default;

// Get-or-create keyed by lowercase name; the entry keeps the spelling of the first call.
TRDBMSObjects *TRDBMSSchema::Use(const QString &aSchema) {
  const QString key = AsciiLowerCase(aSchema);
  auto it = fSchemaList.find(key);
  if (it == fSchemaList.end()) it = fSchemaList.emplace(key, std::make_unique<TRDBMSObjects>(aSchema)).first;
  return it->second.get();
}

// Tests without creating an entry, unlike Use.
bool TRDBMSSchema::IsSchema(const QString &aSchema) const {
  return fSchemaList.find(AsciiLowerCase(aSchema)) != fSchemaList.end();
}

// Calls aProc once per schema in lowercase-name order; an empty callback does nothing.
void TRDBMSSchema::ForEach(const TProcedure_RDBMSObjects &aProc) const {
  if (!aProc) return;
  for (TRDBMSObjects *objects : SortedValues(fSchemaList)) aProc(objects);
}
