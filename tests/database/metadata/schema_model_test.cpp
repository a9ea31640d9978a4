/*
 * Exercises the in-memory catalog model. A TRDBMSSchema holds one TRDBMSObjects per schema, and
 * each has a My and a System scope. A scope holds table and view dictionaries plus owning lists of
 * packages, routines, triggers and sequences. Dictionaries key names by their ASCII-lowercase
 * text, keep the first spelling and sort by the key's UTF-16 code units, while column,
 * index-column and parameter lists keep insertion order. Clear and the destructors free every
 * owned object.
 */
#include <gtest/gtest.h>

#include "dbclient/dbc.errors.h"
#include "metadata/rdbms.schema.h"

#include <QSet>

#include <string>
#include <tuple>

namespace {

using Kind = TRDBMSScopeKind;

// Returns the text of each tagged line, in order.
QStringList Texts(const TRDBMSTaggedStrings &aList) { return TaggedTexts(aList); }

// Every ASCII-case spelling reaches one shared entry; the entry keeps the name it was created
// with, and List() is keyed by the lowercase form.
TEST(SchemaModelTables, UseIgnoresAsciiCaseAndKeepsTheFirstSpelling) {
  TRDBMSTables tables("sales");
  TRDBMSTable *first = tables.Use("Orders");
  TRDBMSTable *second = tables.Use("ORDERS");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->ObjectName(), "Orders");
  EXPECT_EQ(first->SchemaName(), "sales");
  EXPECT_TRUE(tables.Exists("orders"));
  EXPECT_FALSE(tables.Exists("order"));
  EXPECT_EQ(tables.Count(), 1);
  EXPECT_EQ(tables.List().count("orders"), 1u);
}

TEST(SchemaModelTables, OnlyAsciiLettersFoldSoOtherLettersStayDistinct) {
  TRDBMSTables tables("");
  // Only A-Z fold, so these two names make two entries.
  TRDBMSTable *upper = tables.Use(QString::fromUtf8("ÄPFEL"));
  TRDBMSTable *lower = tables.Use(QString::fromUtf8("äpfel"));
  EXPECT_NE(upper, lower);
  EXPECT_EQ(tables.Count(), 2);
  // Only A-Z changed in the key: Ä (U+00C4) stays.
  EXPECT_EQ(tables.List().count(QString::fromUtf8("Äpfel")), 1u);
  EXPECT_EQ(tables.Use(QString::fromUtf8("Äpfel")), upper);
  EXPECT_EQ(tables.Use(QString::fromUtf8("äPFEL")), lower);

  // Only the ASCII letters C, O, L, E and S change; É, ß and İ stay as they are.
  EXPECT_EQ(AsciiLowerCase(QString::fromUtf8("ÉCOLE Straße İ")), QString::fromUtf8("École straße İ"));
  EXPECT_TRUE(AsciiSameText("Orders", "oRDERS"));
  EXPECT_FALSE(AsciiSameText(QString::fromUtf8("Ä"), QString::fromUtf8("ä")));
  // Texts of different lengths never match.
  EXPECT_FALSE(AsciiSameText("abc", "abcd"));
}

TEST(SchemaModelTables, FQName) {
  struct Case {
    const char *schema;
    const char *name;
    const char *fqName;
  };
  // An empty schema gives the bare name; otherwise the result is schema, a dot and the name, with
  // no quoting even around spaces or dots.
  for (const Case &c : {Case{"", "T1", "T1"}, Case{"dbo", "T1", "dbo.T1"}, Case{"My Schema", "a.b", "My Schema.a.b"}}) {
    TRDBMSTables tables(c.schema);
    EXPECT_EQ(tables.Use(c.name)->FQName(), c.fqName) << c.schema << " / " << c.name;
    EXPECT_EQ(TRDBMSTable(c.schema, c.name).FQName(), c.fqName);
  }
}

TEST(SchemaModelTables, SortedListFollowsLowerCaseKeysAndAppendsTaggedLines) {
  TRDBMSTables tables("s");
  for (const char *name : {"b", "A", "c", "Zeta", "alpha"}) tables.Use(name);

  // GetList appends after what the list already holds, leaving kept with its tag 9, and tags each
  // new line with the given 3.
  TRDBMSTaggedStrings list{{"kept", 9}};
  tables.GetList(list, false, 3);
  // The keys a, alpha, b, c and zeta set the order, so A precedes alpha and Zeta comes last.
  EXPECT_EQ(Texts(list), (QStringList{"kept", "A", "alpha", "b", "c", "Zeta"}));
  EXPECT_EQ(list.front().Tag, 9);
  for (qsizetype i = 1; i < list.size(); ++i) EXPECT_EQ(list[i].Tag, 3);

  TRDBMSTaggedStrings qualified;
  tables.GetList(qualified, true);
  // Qualified lines get the schema prefix; with no tag given they carry 0.
  EXPECT_EQ(Texts(qualified), (QStringList{"s.A", "s.alpha", "s.b", "s.c", "s.Zeta"}));
  EXPECT_EQ(qualified.front().Tag, 0);
  EXPECT_EQ(tables.GetList(false).size(), 5);

  QStringList sortedByCallback;
  // Visits tables in the same order as the sorted list.
  tables.ForEachSorted([&](TRDBMSTable *t) { sortedByCallback.append(t->ObjectName()); });
  EXPECT_EQ(sortedByCallback, Texts(tables.GetList(false)));
}

TEST(SchemaModelTables, SortIsByUtf16CodeUnitsNotByLocale) {
  // U+10000 is stored as D800 DC00, which orders before U+FFFF by code unit;
  // "_" (5F) orders before the lower-case letters; "Ä" (C4) after "z".
  TRDBMSTables tables("");
  const QString supplementary = QString::fromUcs4(U"\U00010000");
  const QString bmpLast = QString(QChar(0xFFFF));
  for (const QString &name : {bmpLast, supplementary, QString::fromUtf8("Äx"), QString("zed"), QString("_u"),
                              QString("Mid")})
    tables.Use(name);
  // Keys compare by code unit: 5F, then 6D (M folded to m), 7A, C4, D800 and FFFF.
  EXPECT_EQ(Texts(tables.GetList(false)),
            (QStringList{"_u", "Mid", "zed", QString::fromUtf8("Äx"), supplementary, bmpLast}));
}

TEST(SchemaModelTables, UnsortedWalkVisitsEveryTableOnceAndToleratesAdditions) {
  TRDBMSTables tables("s");
  for (const char *name : {"b", "A", "c"}) tables.Use(name);

  QSet<QString> seen;
  int calls = 0;
  // Visits only the three entries present when the walk starts; the copies it adds are kept but
  // not visited.
  tables.GetList([&](TRDBMSTable *t) {
    ++calls;
    seen.insert(t->ObjectName());
    tables.Use(t->ObjectName() + "_copy");  // grows the dictionary mid-walk
  });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(seen, (QSet<QString>{"A", "b", "c"}));
  EXPECT_EQ(tables.Count(), 6);

  int viaFunction = 0;
  // A named callback works the same way and now sees all six entries.
  const TRefToRDBMSTable counter = [&](TRDBMSTable *) { ++viaFunction; };
  tables.GetList(counter);
  EXPECT_EQ(viaFunction, 6);
  tables.GetList(TRefToRDBMSTable{});  // an empty callback is a no-op
}

TEST(SchemaModelTables, ClearFreesEveryTable) {
  TRDBMSTables tables("s");
  TRDBMSTable *table = tables.Use("t");
  table->AddColumn("id");
  // The key index holds its own column list, separate from the table's columns.
  table->PrimaryKey().Add(std::make_unique<TRDBMSIndexObject>("pk"))->AddColumn("id");
  // Clear frees the table together with its column and key.
  tables.Clear();
  EXPECT_EQ(tables.Count(), 0);
  EXPECT_FALSE(tables.Exists("t"));
  // A new entry is a fresh, empty table.
  EXPECT_TRUE(tables.Use("T")->Columns().IsEmpty());
  // The fresh entry kept the spelling T from the call that created it.
  EXPECT_EQ(tables.Use("t")->ObjectName(), "T");
}

TEST(SchemaModelScopes, GetScopeAcceptsOnlyMyAndSystem) {
  TRDBMSObjects objects("Sales");
  struct Case {
    Kind kind;
    bool valid;
  };
  // Only skMy and skSystem yield a scope; every other value, even one outside the enumeration such
  // as 7, throws dbc::Exception with "Invalid Scope".
  for (const Case &c : {Case{Kind::skUnknown, false}, Case{Kind::skMy, true}, Case{Kind::akOther, false},
                        Case{Kind::skSystem, true}, Case{static_cast<Kind>(7), false}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    if (c.valid) {
      TRNBMSScope *scope = objects.getScope(c.kind);
      EXPECT_EQ(scope->ScopeKind(), c.kind);
      EXPECT_EQ(scope->SchemaName(), "Sales");
    } else {
      try {
        objects.getScope(c.kind);
        ADD_FAILURE() << "no exception";
      } catch (const dbc::Exception &e) {
        EXPECT_STREQ(e.what(), "Invalid Scope");
      }
    }
  }
  // getScope returns the same two scope objects as My() and System(), and every list in a scope
  // carries the schema name.
  EXPECT_EQ(objects.getScope(Kind::skMy), objects.My());
  EXPECT_EQ(objects.getScope(Kind::skSystem), objects.System());
  EXPECT_NE(objects.My(), objects.System());
  EXPECT_EQ(objects.My()->Tables()->Schema(), "Sales");
  EXPECT_EQ(objects.System()->Views()->Use("v")->SchemaName(), "Sales");
}

// Fills every list of a scope so that clearing can be checked (and leaks show under ASan).
void Fill(TRNBMSScope *aScope) {
  TRDBMSTable *table = aScope->Tables()->Use("t");
  table->AddColumn("c");
  aScope->Views()->Use("v")->AddColumn("c");
  aScope->Packages().Add(std::make_unique<TRDBMSSchemaObject>("s", "pkg"));
  aScope->StoredFunctions().Add(std::make_unique<TRDBMSParametersObject>(
      "s", "f", TRDBMSParameterObjectKind::okSQLFunction, TRDBMSParameterObjectState::osValid));
  aScope->StoredProcedures().Add(std::make_unique<TRDBMSParametersObject>(
      "s", "p", TRDBMSParameterObjectKind::okSQLProcedure, TRDBMSParameterObjectState::osValid));
  aScope->Triggers().Add(std::make_unique<TRDBMSSchemaObject>("s", "trg"));
  aScope->Sequences().Add(std::make_unique<TRDBMSSchemaObject>("s", "seq"));
}

// True only if all seven lists that Fill populates are empty.
bool IsEmpty(const TRNBMSScope *aScope) {
  return aScope->Tables()->Count() == 0 && aScope->Views()->Count() == 0 && aScope->Packages().IsEmpty() &&
         aScope->StoredFunctions().IsEmpty() && aScope->StoredProcedures().IsEmpty() &&
         aScope->Triggers().IsEmpty() && aScope->Sequences().IsEmpty();
}

TEST(SchemaModelScopes, ClearEmptiesEveryListOfBothScopes) {
  TRDBMSObjects objects("s");
  Fill(objects.My());
  Fill(objects.System());
  // Clearing one scope leaves the other untouched; TRDBMSObjects::Clear empties both.
  objects.My()->Clear();
  EXPECT_TRUE(IsEmpty(objects.My()));
  EXPECT_FALSE(IsEmpty(objects.System()));
  Fill(objects.My());
  objects.Clear();
  EXPECT_TRUE(IsEmpty(objects.My()));
  EXPECT_TRUE(IsEmpty(objects.System()));
  Fill(objects.My());  // left filled: the destructor must free it all
}

TEST(SchemaModelSchema, UseIsSchemaAndSortedForEach) {
  TRDBMSSchema schema;
  EXPECT_FALSE(schema.IsSchema("dbo"));
  // Use ignores ASCII case and keeps DBO as first spelled; ForEach then runs by lowercase key:
  // accounts, dbo, public.
  TRDBMSObjects *dbo = schema.Use("DBO");
  EXPECT_EQ(schema.Use("dbo"), dbo);
  EXPECT_EQ(dbo->Schema(), "DBO");
  EXPECT_TRUE(schema.IsSchema("Dbo"));
  schema.Use("public");
  schema.Use("Accounts");
  Fill(schema.Use("public")->My());

  QStringList order;
  schema.ForEach([&](TRDBMSObjects *o) { order.append(o->Schema()); });
  EXPECT_EQ(order, (QStringList{"Accounts", "DBO", "public"}));
}

TEST(SchemaModelColumns, ColumnListsKeepOrderAndMatchNamesIgnoringAsciiCase) {
  TRDBMSTable table("s", "t");
  // Columns keep insertion order, not sorted order.
  for (const char *name : {"id", "Name", "price"}) table.AddColumn(name);
  EXPECT_EQ(table.GetList(), (QStringList{"id", "Name", "price"}));
  // LoadColumnsList replaces the list's content, so stale is removed.
  QStringList loaded{"stale"};
  table.LoadColumnsList(loaded);
  EXPECT_EQ(loaded, (QStringList{"id", "Name", "price"}));
  EXPECT_TRUE(table.HasColumn("NAME"));
  EXPECT_TRUE(table.HasColumn("Id"));
  // A prefix is no match, because HasColumn compares whole names.
  EXPECT_FALSE(table.HasColumn("nam"));
  EXPECT_EQ(table.Columns()[1]->ObjectName(), "Name");

  TRDBMSIndexObject index("ix");
  // A new index is non-unique, and its columns keep insertion order, b before A.
  EXPECT_EQ(index.IndexKind(), TRDBMSIndexKind::xkNonUnique);
  index.SetIndexKind(TRDBMSIndexKind::xkUnique);
  index.AddColumn("b");
  index.AddColumn("A");
  QStringList keyColumns{"stale"};
  index.LoadColumnsList(keyColumns);
  EXPECT_EQ(keyColumns, (QStringList{"b", "A"}));
  EXPECT_EQ(index.GetList(), keyColumns);
  EXPECT_TRUE(index.HasColumn("a"));
  EXPECT_FALSE(index.HasColumn("c"));
  index.ClearColumns();
  EXPECT_TRUE(index.GetList().isEmpty());
}

TEST(SchemaModelColumns, TableClearEmptiesColumnsKeyIndexesConstraintsAndTriggers) {
  TRDBMSTable table("s", "t");
  table.AddColumn("id")->Properties().InPrimaryKey = true;
  table.PrimaryKey().Add(std::make_unique<TRDBMSIndexObject>("pk"))->AddColumn("id");
  table.Indexes().Add(std::make_unique<TRDBMSIndexObject>("ix"))->AddColumn("id");
  table.Constraints().Add(std::make_unique<TRDBMSNamedObject>("ck"));
  table.Triggers().Add(std::make_unique<TRDBMSNamedObject>("trg"));
  // Clear empties every list but keeps the table's schema and name.
  table.Clear();
  EXPECT_TRUE(table.Columns().IsEmpty());
  EXPECT_TRUE(table.PrimaryKey().IsEmpty());
  // First on an empty key list returns nullptr.
  EXPECT_EQ(table.PrimaryKey().First(), nullptr);
  EXPECT_TRUE(table.Indexes().IsEmpty());
  EXPECT_TRUE(table.Constraints().IsEmpty());
  EXPECT_TRUE(table.Triggers().IsEmpty());
  EXPECT_EQ(table.FQName(), "s.t");
}

TEST(SchemaModelColumns, CloneCopiesNameDescriptionAndFlagsButNotFormattedTexts) {
  TRDBMSColumn column("price");
  column.SetObjectDescription("price (numeric(10,2) !nul)");
  TRDBMSColumnProperties &p = column.Properties();
  // The aggregate order is InPrimaryKey, Typename, DataType 9, Precision 10, Scale 2, Length 12,
  // DefaultValue, the four flags, FmtColumnSize, FmtAttributes, RunningNumber and DDL; reordering
  // the fields breaks this line.
  p = TRDBMSColumnProperties{true, "numeric", 9, 10, 2, 12, "0", true, true, true, true, "(10,2)",
                             " inc !nul def blb", "identity by default", TRDBMSColumnDDL{}};
  p.DDL.TypeText = "s.money";
  p.DDL.IdentityOptions = "start with 5";
  const std::unique_ptr<TRDBMSColumn> copy = column.Clone();
  EXPECT_EQ(copy->ObjectName(), "price");
  EXPECT_EQ(copy->ObjectDescription(), column.ObjectDescription());
  const TRDBMSColumnProperties &c = copy->Properties();
  EXPECT_TRUE(c.InPrimaryKey);
  EXPECT_EQ(c.Typename, "numeric");
  EXPECT_EQ((std::tuple{c.DataType, c.Precision, c.Scale, c.Length}), (std::tuple{9, 10, 2, 12}));
  EXPECT_EQ(c.DefaultValue, "0");
  EXPECT_TRUE(c.Attr_AutoInc && c.Attr_NotNull && c.Attr_Default && c.Attr_Blob);
  EXPECT_EQ(c.RunningNumber, "identity by default");
  EXPECT_EQ(c.DDL, p.DDL);
  // Clone leaves the two formatted texts empty, although the source had them.
  EXPECT_TRUE(c.FmtColumnSize.isEmpty());
  EXPECT_TRUE(c.FmtAttributes.isEmpty());

  TRDBMSIndexColumn indexColumn("id");
  indexColumn.SetObjectDescription("key");
  indexColumn.Properties().SortOrder = "D";
  // An index column's clone carries its description and sort order.
  const std::unique_ptr<TRDBMSIndexColumn> indexCopy = indexColumn.Clone();
  EXPECT_EQ(indexCopy->ObjectName(), "id");
  EXPECT_EQ(indexCopy->ObjectDescription(), "key");
  EXPECT_EQ(indexCopy->Properties().SortOrder, "D");
}

TEST(SchemaModelColumns, FormatColumnAttributes) {
  struct Case {
    bool inc, notNull, def, blob;
    const char *text;
  };
  for (const Case &c : {Case{false, false, false, false, ""}, Case{true, true, false, true, " inc !nul blb"},
                        Case{true, true, true, true, " inc !nul def blb"}, Case{false, false, true, false, " def"},
                        Case{false, true, false, false, " !nul"}}) {
    // Each set flag adds a space and its mark, always in the order inc, !nul, def, blb; with no
    // flag set the result is the empty string.
    EXPECT_EQ(FormatColumnAttributes(c.inc, c.notNull, c.def, c.blob), c.text);
  }
}

TEST(SchemaModelRoutines, NewRoutineHasNoParametersAndSubKindMinusOne) {
  // A routine built from a name alone has kind okUnknown and state osNotSupported.
  const TRDBMSParametersObject plain("p");
  EXPECT_EQ(plain.SubKind(), -1);
  EXPECT_TRUE(plain.Parameters().IsEmpty());
  EXPECT_EQ(plain.Kind(), TRDBMSParameterObjectKind::okUnknown);
  EXPECT_EQ(plain.State(), TRDBMSParameterObjectState::osNotSupported);

  TRDBMSParametersObject routine("s", "f", TRDBMSParameterObjectKind::okSQLFunction,
                                 TRDBMSParameterObjectState::osInvalid);
  EXPECT_EQ(routine.SchemaName(), "s");
  EXPECT_EQ(routine.ObjectName(), "f");
  EXPECT_EQ(routine.SubKind(), -1);
  EXPECT_EQ(routine.Kind(), TRDBMSParameterObjectKind::okSQLFunction);
  EXPECT_EQ(routine.State(), TRDBMSParameterObjectState::osInvalid);
  EXPECT_TRUE(routine.GetList().isEmpty());

  routine.AddParameter("a");
  routine.AddParameter("B");
  QStringList names{"stale"};
  // LoadList replaces the content with the parameter names in the order they were added.
  routine.LoadList(names);
  EXPECT_EQ(names, (QStringList{"a", "B"}));
  routine.ClearParameters();
  EXPECT_TRUE(routine.Parameters().IsEmpty());
}

TEST(SchemaModelLists, WalkReachesElementsAppendedDuringTheWalk) {
  TRDBMSOwningList<TRDBMSNamedObject> list;
  list.Add(std::make_unique<TRDBMSNamedObject>("0"));
  QStringList seen;
  // The walk starts with 0, adds 1 when the count is 1 and 2 when it is 2, and reaches both; at
  // three items it stops adding.
  for (TRDBMSNamedObject *item : list) {
    seen.append(item->ObjectName());
    if (list.Count() < 3) list.Add(std::make_unique<TRDBMSNamedObject>(QString::number(list.Count())));
  }
  EXPECT_EQ(seen, (QStringList{"0", "1", "2"}));
}

TEST(SchemaModelLists, CreateTablePartsSet) {
  // This is a set of parts: Include and Exclude change single members, and equality compares
  // membership.
  TrdbmsCreateTableParts parts{TrdbmsCreateTablePart::tpDropTable, TrdbmsCreateTablePart::tpCreateIndexes};
  EXPECT_TRUE(parts.Contains(TrdbmsCreateTablePart::tpDropTable));
  EXPECT_TRUE(parts.Contains(TrdbmsCreateTablePart::tpCreateIndexes));
  EXPECT_FALSE(parts.Contains(TrdbmsCreateTablePart::tpCreateTable));
  parts.Exclude(TrdbmsCreateTablePart::tpDropTable);
  parts.Include(TrdbmsCreateTablePart::tpCreateTable);
  EXPECT_EQ(parts, (TrdbmsCreateTableParts{TrdbmsCreateTablePart::tpCreateTable,
                                           TrdbmsCreateTablePart::tpCreateIndexes}));
  EXPECT_TRUE(TrdbmsCreateTableParts().IsEmpty());
  // All() holds every part from 0 through tpCreateIndexes.
  for (int i = 0; i <= static_cast<int>(TrdbmsCreateTablePart::tpCreateIndexes); ++i)
    EXPECT_TRUE(TrdbmsCreateTableParts::All().Contains(static_cast<TrdbmsCreateTablePart>(i)));
  // A value outside the enumeration is never a member.
  EXPECT_FALSE(TrdbmsCreateTableParts::All().Contains(static_cast<TrdbmsCreateTablePart>(10)));
}

}  // namespace
