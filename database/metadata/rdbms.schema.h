#pragma once
// The in-memory catalogue of one database: its schemas, in each schema the two
// scopes "My" (the user's objects) and "System" (the engine's), and in each scope
// its tables, views, routines, packages, triggers and sequences. Tables and views
// carry their columns, primary key and indexes.
//
// The model never talks to a server. The metadata binder fills it and walks it;
// the object browser, the SQL generator and the SQL workers read it.
//
// Names keep the letter case the server or the caller gave. Look-ups ignore case
// because every dictionary is keyed by the name lower-cased in ASCII only (A to Z):
// a locale-aware fold would change keys and sort order for names such as "Äpfel",
// and two names that the server tells apart by a non-ASCII letter must stay apart.
//
// Ownership runs strictly downwards and every container frees what it holds when
// it is cleared or destroyed. The raw pointers the model hands out are never null
// and stay valid until the container that owns the object is cleared or
// destroyed; a caller must not keep them past that (the binder's refresh
// operations clear before they read).
//
// Concurrency: none inside the model. One thread uses a model at a time.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// The ordinals of these enumerations are stored and passed by the rest of the
// system (object-browser nodes, editor requests, the desktop file, worker
// requests): their order is part of the interface.
enum class TRDBMSScopeKind : int {
  skUnknown = 0,
  skMy = 1,
  akOther = 2,
  skSystem = 3,
};

enum class TRDBMSParameterObjectKind : int {
  okUnknown = 0,
  okSQLTable = 1,
  okSQLView = 2,
  okSQLProcedure = 3,
  okSQLFunction = 4,
  okSQLTrigger = 5,
  okSQLSequence = 6,
  okSQLPackage = 7,
};

enum class TRDBMSIndexKind : int {
  xkNonUnique = 0,
  xkUnique = 1,
  xkPrimaryKey = 2,
};

enum class TRDBMSParameterObjectState : int {
  osNotSupported = 0,
  osValid = 1,
  osInvalid = 2,
};

// The parts of a table script, in the order the script is written.
enum class TrdbmsCreateTablePart : int {
  tpDropTable = 0,
  tpDropTableIfExists = 1,
  tpDropConstraints = 2,
  tpDropPrimaryKey = 3,
  tpDropIndexes = 4,
  tpCreateTable = 5,
  tpCreateTableIfnotExists = 6,
  tpCreateConstraints = 7,
  tpCreatePrimaryKey = 8,
  tpCreateIndexes = 9,
};

// A set of TrdbmsCreateTablePart.
class TrdbmsCreateTableParts {
public:
  constexpr TrdbmsCreateTableParts() = default;
  constexpr TrdbmsCreateTableParts(std::initializer_list<TrdbmsCreateTablePart> aParts) {
    for (TrdbmsCreateTablePart part : aParts) Include(part);
  }
  // Every part.
  static constexpr TrdbmsCreateTableParts All() {
    TrdbmsCreateTableParts parts;
    parts.fBits = (1u << kCount) - 1;
    return parts;
  }

  constexpr void Include(TrdbmsCreateTablePart aPart) { fBits |= Bit(aPart); }
  constexpr void Exclude(TrdbmsCreateTablePart aPart) { fBits &= ~Bit(aPart); }
  constexpr bool Contains(TrdbmsCreateTablePart aPart) const { return (fBits & Bit(aPart)) != 0; }
  constexpr bool IsEmpty() const { return fBits == 0; }
  constexpr bool operator==(const TrdbmsCreateTableParts &) const = default;

private:
  static constexpr int kCount = 10;
  static constexpr std::uint32_t Bit(TrdbmsCreateTablePart aPart) {
    const int ordinal = static_cast<int>(aPart);
    return ordinal >= 0 && ordinal < kCount ? (1u << ordinal) : 0u;
  }
  std::uint32_t fBits = 0;
};

// ASCII-only case handling, as the model's keys need it (only A to Z change).
QString AsciiLowerCase(const QString &aText);
bool AsciiSameText(const QString &aLeft, const QString &aRight);
// Ordinal comparison of UTF-16 code units: the order of the sorted walks.
bool OrdinalLess(const QString &aLeft, const QString &aRight);

// A line of a name list with the integer attached to it (the list walks attach
// the scope ordinal to each name).
struct TRDBMSTaggedString {
  QString Text;
  std::int32_t Tag = 0;
  bool operator==(const TRDBMSTaggedString &) const = default;
};
using TRDBMSTaggedStrings = QList<TRDBMSTaggedString>;

// The texts of a tagged list, in its order.
QStringList TaggedTexts(const TRDBMSTaggedStrings &aList);

class TRDBMSTable;
class TRDBMSParametersObject;
class TRDBMSSchemaObject;
class TRDBMSObjects;

// Callbacks: the operation that receives one calls it synchronously, once per
// element, and drops it afterwards. The element is never null.
using TProcedure_RDBMSTable = std::function<void(TRDBMSTable *aTable)>;
using TRefToRDBMSTable = std::function<void(TRDBMSTable *aTable)>;
using TProcedure_RDBMSParametersObject = std::function<void(TRDBMSParametersObject *aObject)>;
using TProcedure_RDBMSSchemaObject = std::function<void(TRDBMSSchemaObject *aObject)>;
using TProcedure_RDBMSObjects = std::function<void(TRDBMSObjects *aObjects)>;
// Receives each statement of a table script with the table's FQName and its part.
using TProcedure_RDBMSCreateTableParts =
    std::function<void(const QString &aFQName, TrdbmsCreateTablePart aPart, const QString &aStatement)>;

// A list that owns its elements and keeps them in the order they were added.
// Walking it hands out plain pointers. Appending while a walk runs is safe (the
// walk reaches the new elements too); clearing while a walk runs is not.
template <class T>
class TRDBMSOwningList {
public:
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T *;
    using difference_type = std::ptrdiff_t;
    using pointer = T **;
    using reference = T *;

    const_iterator() = default;
    const_iterator(const TRDBMSOwningList *aList, std::size_t aIndex) : fList(aList), fIndex(aIndex) {}
    T *operator*() const { return fList->fItems[fIndex].get(); }
    const_iterator &operator++() {
      ++fIndex;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator previous = *this;
      ++fIndex;
      return previous;
    }
    // The end of a walk is wherever the list ends when it is reached.
    bool operator==(const const_iterator &aOther) const {
      return Position() == aOther.Position();
    }

  private:
    std::size_t Position() const {
      return fIndex == kEnd ? fList->fItems.size() : fIndex;
    }
    friend class TRDBMSOwningList;
    const TRDBMSOwningList *fList = nullptr;
    std::size_t fIndex = 0;
  };

  TRDBMSOwningList() = default;
  TRDBMSOwningList(const TRDBMSOwningList &) = delete;
  TRDBMSOwningList &operator=(const TRDBMSOwningList &) = delete;

  // Takes ownership and returns the element.
  T *Add(std::unique_ptr<T> aItem) {
    fItems.push_back(std::move(aItem));
    return fItems.back().get();
  }
  int Count() const { return static_cast<int>(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  T *operator[](int aIndex) const { return fItems.at(static_cast<std::size_t>(aIndex)).get(); }
  // The first element, or nullptr when the list is empty.
  T *First() const { return fItems.empty() ? nullptr : fItems.front().get(); }
  void Clear() { fItems.clear(); }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, kEnd); }

private:
  static constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
  std::vector<std::unique_ptr<T>> fItems;
};

// What a table script needs of a column beyond its type name, size, default and
// running number, in the words of the catalog statements
// (catalog/<engine>/table_details.sql); every field is empty where it does not apply.
struct TRDBMSColumnDDL {
  // The whole type where name and size do not say it: a type that lives in a schema,
  // qualified by it, a PostgreSQL array, a MySQL time with its fraction of seconds.
  QString TypeText;
  // Firebird's array bounds, as the type takes them ("[1:5]", "[0:2,1:3]").
  QString ArrayDimensions;
  // The expression of a generated (computed) column, as the engine keeps it.
  QString GeneratedExpression;
  // Stored (rather than computed when read); MySQL's VIRTUAL and PERSISTENT.
  bool GeneratedStored = false;
  // The options of an identity's own sequence that differ from the engine's defaults.
  QString IdentityOptions;
  // The sequences the default names that the column does not own (each name as the
  // default's text spells it), with the options each was made with.
  struct Sequence {
    QString Name;
    QString Options;
    bool operator==(const Sequence &) const = default;
  };
  QList<Sequence> DefaultSequences;
  // MySQL's ON UPDATE value.
  QString OnUpdate;
  // MariaDB's row start or row end of a system-versioned table ("START", "END"): the
  // column the engine writes the row's time into, which it keeps as no expression.
  QString RowPeriod;
  // Left out of "select *" (MySQL, MariaDB).
  bool Invisible = false;
  // A column of a system-versioned table whose changes keep no history (MariaDB).
  bool WithoutSystemVersioning = false;
  // A character set and collation of the column's own, where a table made again by the
  // script would not give the column the same by itself.
  QString CharacterSet;
  QString Collation;
  bool operator==(const TRDBMSColumnDDL &) const = default;
};

// What a table script needs of an index beyond its name, kind, columns and condition,
// in the words of the catalog statements (catalog/<engine>/table_details.sql); every
// field is empty where it does not apply.
struct TRDBMSIndexDDL {
  // The kind of key whose index this is, and the key's definition: see TRDBMSIndexObject.
  QString KeyKind;
  QString KeyDefinition;
  // The word the engine writes before "index" for an index that is not a plain one
  // (MySQL's FULLTEXT or SPATIAL, Firebird's DESCENDING for an expression index, whose
  // order no column carries).
  QString IndexType;
  // The engine's own text of what follows the table's name in its create index, where
  // the column list and condition do not say it all (PostgreSQL's "USING gin (...)
  // INCLUDE (...) WHERE ...", Firebird's "computed by (...)").
  QString Definition;
  // MySQL's prefix lengths, one per index column in key order, 0 for a whole column.
  QList<int> PrefixLengths;
  // The application-time period of a MariaDB key that holds no two rows whose periods
  // overlap (UNIQUE (f, p WITHOUT OVERLAPS)); the catalog lists the period's end and
  // start as the key's last two columns.
  QString WithoutOverlaps;
  // An index the optimizer is told to leave alone (MariaDB's IGNORED).
  bool Ignored = false;
  bool operator==(const TRDBMSIndexDDL &) const = default;
};

// A period of a MariaDB table: a name over a start and an end column.
struct TRDBMSPeriod {
  QString Name;
  QString StartColumn;
  QString EndColumn;
  bool operator==(const TRDBMSPeriod &) const = default;
};

// What a table script needs of the table itself, in the words of the catalog
// statements (catalog/<engine>/table_details.sql): what makes it another kind of table
// than an ordinary one. Every field is empty for an ordinary table.
struct TRDBMSTableDDL {
  // "UNLOGGED" (PostgreSQL), "GLOBAL TEMPORARY" (Firebird), "SYSTEM VERSIONED" (MariaDB).
  QString Kind;
  // What a Firebird global temporary table keeps at a commit: "PRESERVE ROWS" or
  // "DELETE ROWS".
  QString OnCommit;
  // MariaDB's application-time periods, in the table's order.
  QList<TRDBMSPeriod> Periods;
  bool operator==(const TRDBMSTableDDL &) const = default;
};

// Plain property records.
struct TRDBMSColumnProperties {
  bool InPrimaryKey = false;
  QString Typename;
  std::int32_t DataType = 0;
  std::int32_t Precision = 0;
  std::int32_t Scale = 0;
  std::int32_t Length = 0;
  QString DefaultValue;
  bool Attr_AutoInc = false;
  bool Attr_NotNull = false;
  bool Attr_Default = false;
  bool Attr_Blob = false;
  QString FmtColumnSize;
  QString FmtAttributes;
  // How the engine numbers the column by itself, in the words of the catalog statements
  // (catalog/<engine>/column_defaults.sql): "identity always", "identity by default",
  // "serial", "auto_increment", "identity"; empty for none.
  QString RunningNumber;
  TRDBMSColumnDDL DDL;
};

struct TRDBMSIndexProperties {
  QString SortOrder;
  // MySQL's prefix of the column the index holds (characters, or bytes of a binary
  // column); 0 for the whole column.
  int PrefixLength = 0;
};

struct TRDBMSParameterProperties {};

// " inc", " !nul", " def", " blb" for the flags that are set, in this order.
QString FormatColumnAttributes(bool aAutoInc, bool aNotNull, bool aHasDefault, bool aBlob);

// Base of every model object that has a name.
class TRDBMSNamedObject {
public:
  explicit TRDBMSNamedObject(const QString &aObjectName);
  virtual ~TRDBMSNamedObject();
  TRDBMSNamedObject(const TRDBMSNamedObject &) = delete;
  TRDBMSNamedObject &operator=(const TRDBMSNamedObject &) = delete;

  const QString &ObjectName() const { return fObjectName; }
  const QString &ObjectDescription() const { return fObjectDescription; }
  void SetObjectDescription(const QString &aDescription) { fObjectDescription = aDescription; }

private:
  QString fObjectName;
  QString fObjectDescription;
};

// Packages, triggers and sequences.
class TRDBMSSchemaObject : public TRDBMSNamedObject {
public:
  explicit TRDBMSSchemaObject(const QString &aObjectName);
  TRDBMSSchemaObject(const QString &aSchemaName, const QString &aObjectName);
  ~TRDBMSSchemaObject() override;

  const QString &SchemaName() const { return fSchemaName; }
  void SetSchemaName(const QString &aSchemaName) { fSchemaName = aSchemaName; }

private:
  QString fSchemaName;
};

class TRDBMSParameter : public TRDBMSNamedObject {
public:
  explicit TRDBMSParameter(const QString &aObjectName);
  ~TRDBMSParameter() override;

  TRDBMSParameterProperties &Properties() { return fProperties; }
  const TRDBMSParameterProperties &Properties() const { return fProperties; }

private:
  TRDBMSParameterProperties fProperties;
};

// Stored procedures and functions. Nothing fills the parameter list today: a
// routine carries its name, kind and state.
class TRDBMSParametersObject : public TRDBMSSchemaObject {
public:
  explicit TRDBMSParametersObject(const QString &aObjectName);
  TRDBMSParametersObject(const QString &aSchemaName, const QString &aObjectName);
  TRDBMSParametersObject(const QString &aSchemaName, const QString &aObjectName,
                         TRDBMSParameterObjectKind aKind, TRDBMSParameterObjectState aState);
  ~TRDBMSParametersObject() override;

  TRDBMSOwningList<TRDBMSParameter> &Parameters() { return fParameterList; }
  const TRDBMSOwningList<TRDBMSParameter> &Parameters() const { return fParameterList; }
  std::int32_t SubKind() const { return fSubKind; }
  void SetSubKind(std::int32_t aSubKind) { fSubKind = aSubKind; }
  TRDBMSParameterObjectKind Kind() const { return fKind; }
  void SetKind(TRDBMSParameterObjectKind aKind) { fKind = aKind; }
  TRDBMSParameterObjectState State() const { return fState; }
  void SetState(TRDBMSParameterObjectState aState) { fState = aState; }

  TRDBMSParameter *AddParameter(const QString &aParameterName);
  void ClearParameters();
  QStringList GetList() const;
  // Clears aList, then adds the parameter names in list order.
  void LoadList(QStringList &aList) const;

private:
  TRDBMSOwningList<TRDBMSParameter> fParameterList;
  std::int32_t fSubKind = -1;
  TRDBMSParameterObjectKind fKind = TRDBMSParameterObjectKind::okUnknown;
  TRDBMSParameterObjectState fState = TRDBMSParameterObjectState::osNotSupported;
};

class TRDBMSColumn : public TRDBMSNamedObject {
public:
  explicit TRDBMSColumn(const QString &aObjectName);
  ~TRDBMSColumn() override;

  TRDBMSColumnProperties &Properties() { return fProperties; }
  const TRDBMSColumnProperties &Properties() const { return fProperties; }

  // Same name, description and flags; the two formatted texts stay empty.
  std::unique_ptr<TRDBMSColumn> Clone() const;

private:
  TRDBMSColumnProperties fProperties;
};

class TRDBMSIndexColumn : public TRDBMSNamedObject {
public:
  explicit TRDBMSIndexColumn(const QString &aObjectName);
  ~TRDBMSIndexColumn() override;

  TRDBMSIndexProperties &Properties() { return fProperties; }
  const TRDBMSIndexProperties &Properties() const { return fProperties; }

  std::unique_ptr<TRDBMSIndexColumn> Clone() const;

private:
  TRDBMSIndexProperties fProperties;
};

// An object with an ordered list of columns (the base of tables and views).
class TRDBMSColumnsObject : public TRDBMSNamedObject {
public:
  explicit TRDBMSColumnsObject(const QString &aObjectName);
  ~TRDBMSColumnsObject() override;

  TRDBMSOwningList<TRDBMSColumn> &Columns() { return fColumnList; }
  const TRDBMSOwningList<TRDBMSColumn> &Columns() const { return fColumnList; }

  TRDBMSColumn *AddColumn(const QString &aColumnName);
  void ClearColumns();
  QStringList GetList() const;
  // Clears aList, then adds the column names in list order.
  void LoadColumnsList(QStringList &aList) const;
  // Whether some column has this name, ignoring ASCII case.
  bool HasColumn(const QString &aColumnName) const;

private:
  TRDBMSOwningList<TRDBMSColumn> fColumnList;
};

// An index or a primary key; its columns are in key order.
class TRDBMSIndexObject : public TRDBMSNamedObject {
public:
  explicit TRDBMSIndexObject(const QString &aObjectName);
  ~TRDBMSIndexObject() override;

  TRDBMSOwningList<TRDBMSIndexColumn> &Columns() { return fColumnList; }
  const TRDBMSOwningList<TRDBMSIndexColumn> &Columns() const { return fColumnList; }
  TRDBMSIndexKind IndexKind() const { return fIndexKind; }
  void SetIndexKind(TRDBMSIndexKind aIndexKind) { fIndexKind = aIndexKind; }
  // The condition of a partial index, as the engine deparses it; empty for none.
  const QString &Filter() const { return fFilter; }
  void SetFilter(const QString &aFilter) { fFilter = aFilter; }
  // The kind of key whose index this is ("FOREIGN KEY", "UNIQUE", "EXCLUDE"); empty
  // for an index of its own. The key's definition as the engine writes it after
  // "add constraint <name>", where the reader knows it.
  const QString &BackedKey() const { return fBackedKey; }
  const QString &KeyDefinition() const { return fKeyDefinition; }
  void SetBackedKey(const QString &aKind, const QString &aDefinition = {}) {
    fBackedKey = aKind;
    fKeyDefinition = aDefinition;
  }
  // See TRDBMSIndexDDL; both empty for an index its columns and condition describe.
  const QString &IndexType() const { return fIndexType; }
  void SetIndexType(const QString &aIndexType) { fIndexType = aIndexType; }
  const QString &Definition() const { return fDefinition; }
  void SetDefinition(const QString &aDefinition) { fDefinition = aDefinition; }
  // See TRDBMSIndexDDL; empty for a key that lets periods overlap.
  const QString &WithoutOverlaps() const { return fWithoutOverlaps; }
  void SetWithoutOverlaps(const QString &aPeriodName) { fWithoutOverlaps = aPeriodName; }
  // See TRDBMSIndexDDL.
  bool Ignored() const { return fIgnored; }
  void SetIgnored(bool aIgnored) { fIgnored = aIgnored; }

  TRDBMSIndexColumn *AddColumn(const QString &aColumnName);
  void ClearColumns();
  QStringList GetList() const;
  void LoadColumnsList(QStringList &aList) const;
  bool HasColumn(const QString &aColumnName) const;

private:
  TRDBMSOwningList<TRDBMSIndexColumn> fColumnList;
  TRDBMSIndexKind fIndexKind = TRDBMSIndexKind::xkNonUnique;
  QString fFilter;
  QString fBackedKey;
  QString fKeyDefinition;
  QString fIndexType;
  QString fDefinition;
  QString fWithoutOverlaps;
  bool fIgnored = false;
};

// A table or a view.
class TRDBMSTable : public TRDBMSColumnsObject {
public:
  TRDBMSTable(const QString &aSchemaName, const QString &aName);
  ~TRDBMSTable() override;

  // Zero or one entry.
  TRDBMSOwningList<TRDBMSIndexObject> &PrimaryKey() { return fPrimaryKey; }
  const TRDBMSOwningList<TRDBMSIndexObject> &PrimaryKey() const { return fPrimaryKey; }
  TRDBMSOwningList<TRDBMSIndexObject> &Indexes() { return fIndexes; }
  const TRDBMSOwningList<TRDBMSIndexObject> &Indexes() const { return fIndexes; }
  TRDBMSOwningList<TRDBMSNamedObject> &Constraints() { return fConstraints; }
  const TRDBMSOwningList<TRDBMSNamedObject> &Constraints() const { return fConstraints; }
  TRDBMSOwningList<TRDBMSNamedObject> &Triggers() { return fTriggers; }
  const TRDBMSOwningList<TRDBMSNamedObject> &Triggers() const { return fTriggers; }
  const QString &SchemaName() const { return fSchemaName; }
  TRDBMSTableDDL &DDL() { return fDDL; }
  const TRDBMSTableDDL &DDL() const { return fDDL; }

  // "schema.name", or the bare name when the schema name is empty.
  QString FQName() const;
  // Clears the columns, the primary key, the indexes, the constraints, the triggers and
  // the table's DDL facts.
  void Clear();

private:
  TRDBMSOwningList<TRDBMSIndexObject> fPrimaryKey;
  TRDBMSOwningList<TRDBMSIndexObject> fIndexes;
  TRDBMSOwningList<TRDBMSNamedObject> fConstraints;
  TRDBMSOwningList<TRDBMSNamedObject> fTriggers;
  QString fSchemaName;
  TRDBMSTableDDL fDDL;
};

// The key type of the model's dictionaries.
struct TRDBMSKeyHash {
  std::size_t operator()(const QString &aKey) const noexcept;
};

// The tables or the views of one scope, keyed by the ASCII lower-cased name.
class TRDBMSTables {
public:
  using TTableDictionary = std::unordered_map<QString, std::unique_ptr<TRDBMSTable>, TRDBMSKeyHash>;

  explicit TRDBMSTables(const QString &aSchema);
  ~TRDBMSTables();
  TRDBMSTables(const TRDBMSTables &) = delete;
  TRDBMSTables &operator=(const TRDBMSTables &) = delete;

  const TTableDictionary &List() const { return fTableList; }
  const QString &Schema() const { return fSchema; }
  int Count() const { return static_cast<int>(fTableList.size()); }

  // Get-or-create; a new table gets this list's schema name and the caller's
  // spelling, which later look-ups in other letter case keep.
  TRDBMSTable *Use(const QString &aTable);
  bool Exists(const QString &aTableName) const;
  // Frees every table: pointers obtained before are invalid afterwards.
  void Clear();

  // Appends (does not clear) one line per table in ascending order of the
  // lower-case keys: the FQName or the bare name, tagged with aObjectType.
  void GetList(TRDBMSTaggedStrings &aList, bool aFQName, std::int32_t aObjectType) const;
  void GetList(TRDBMSTaggedStrings &aList, bool aFQName) const;
  TRDBMSTaggedStrings GetList(bool aFQName) const;
  // Every table in the dictionary's own order, which is not sorted.
  void GetList(const TRefToRDBMSTable &aRefToTable) const { WalkUnsorted(aRefToTable); }
  // Lets a plain lambda pick this form rather than the Boolean one.
  template <class F>
    requires std::is_invocable_v<F &, TRDBMSTable *>
  void GetList(F &&aRefToTable) const {
    WalkUnsorted(TRefToRDBMSTable(std::forward<F>(aRefToTable)));
  }

  // Every table in ascending order of the lower-case keys.
  void ForEachSorted(const TProcedure_RDBMSTable &aProc) const;

private:
  std::vector<TRDBMSTable *> SortedTables() const;
  void WalkUnsorted(const TRefToRDBMSTable &aRefToTable) const;

  TTableDictionary fTableList;
  QString fSchema;
};

// One scope of one schema. (The class name is spelled so by the rest of the system.)
class TRNBMSScope {
public:
  TRNBMSScope(const QString &aSchemaName, TRDBMSScopeKind aScopeKind);
  ~TRNBMSScope();
  TRNBMSScope(const TRNBMSScope &) = delete;
  TRNBMSScope &operator=(const TRNBMSScope &) = delete;

  const QString &SchemaName() const { return fSchemaName; }
  TRDBMSScopeKind ScopeKind() const { return fScopeKind; }
  TRDBMSTables *Tables() const { return fTableList.get(); }
  TRDBMSTables *Views() const { return fViewList.get(); }
  TRDBMSOwningList<TRDBMSSchemaObject> &Packages() { return fPackages; }
  const TRDBMSOwningList<TRDBMSSchemaObject> &Packages() const { return fPackages; }
  TRDBMSOwningList<TRDBMSParametersObject> &StoredFunctions() { return fStoredFunctions; }
  const TRDBMSOwningList<TRDBMSParametersObject> &StoredFunctions() const { return fStoredFunctions; }
  TRDBMSOwningList<TRDBMSParametersObject> &StoredProcedures() { return fStoredProcedures; }
  const TRDBMSOwningList<TRDBMSParametersObject> &StoredProcedures() const { return fStoredProcedures; }
  TRDBMSOwningList<TRDBMSSchemaObject> &Triggers() { return fTriggers; }
  const TRDBMSOwningList<TRDBMSSchemaObject> &Triggers() const { return fTriggers; }
  TRDBMSOwningList<TRDBMSSchemaObject> &Sequences() { return fSequences; }
  const TRDBMSOwningList<TRDBMSSchemaObject> &Sequences() const { return fSequences; }

  // Clears tables, views, packages, functions, procedures, triggers and sequences.
  void Clear();

private:
  QString fSchemaName;
  TRDBMSScopeKind fScopeKind;
  std::unique_ptr<TRDBMSTables> fTableList;
  std::unique_ptr<TRDBMSTables> fViewList;
  TRDBMSOwningList<TRDBMSSchemaObject> fPackages;
  TRDBMSOwningList<TRDBMSParametersObject> fStoredFunctions;
  TRDBMSOwningList<TRDBMSParametersObject> fStoredProcedures;
  TRDBMSOwningList<TRDBMSSchemaObject> fTriggers;
  TRDBMSOwningList<TRDBMSSchemaObject> fSequences;
};

// One schema: always both scopes, with the schema's name.
class TRDBMSObjects {
public:
  explicit TRDBMSObjects(const QString &aSchemaName);
  ~TRDBMSObjects();
  TRDBMSObjects(const TRDBMSObjects &) = delete;
  TRDBMSObjects &operator=(const TRDBMSObjects &) = delete;

  const QString &Schema() const { return fSchema; }
  TRNBMSScope *My() const { return fMy.get(); }
  TRNBMSScope *System() const { return fSystem.get(); }

  // skMy or skSystem; any other kind raises dbc::Exception "Invalid Scope".
  TRNBMSScope *getScope(TRDBMSScopeKind aIndex) const;
  void Clear();

private:
  QString fSchema;
  std::unique_ptr<TRNBMSScope> fMy;
  std::unique_ptr<TRNBMSScope> fSystem;
};

// One database: its schemas keyed by the ASCII lower-cased name.
class TRDBMSSchema {
public:
  TRDBMSSchema();
  ~TRDBMSSchema();
  TRDBMSSchema(const TRDBMSSchema &) = delete;
  TRDBMSSchema &operator=(const TRDBMSSchema &) = delete;

  // Get-or-create; a new schema keeps the caller's spelling.
  TRDBMSObjects *Use(const QString &aSchema);
  bool IsSchema(const QString &aSchema) const;
  // Every schema in ascending order of the lower-case keys.
  void ForEach(const TProcedure_RDBMSObjects &aProc) const;

private:
  std::unordered_map<QString, std::unique_ptr<TRDBMSObjects>, TRDBMSKeyHash> fSchemaList;
};
