// The object browser's SQL-code menu: statements over the focused table or view
// written into the query editor.
#include "browser/frame.objectbrowser.h"

#include "app/application.dialogs.h"
#include "browser/frame.objectbrowser.internal.h"
#include "dialogs/frm.parameters.h"
#include "sqlgen/rdbms.SQLGenerator.h"

using namespace objectbrowser;

// ---------------------------------------------------------------- SQL code

void TframeObjectBrowser::GenerateSimpleSQL(TSimpleSQLOperation aOperation, bool aBindAgain) {
  // Nothing happens without a focused node. The generator is built for the node's connection, one
  // operation is called on it through the member pointer, and whatever that operation appends to
  // the script goes to DoSQLGenerated together with the node's data.
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(data->Connection());
  // Only the delete-where-key handler passes true. The metadata is then bound to the node's
  // checked connection before generating, and the step is skipped when the generator returns no
  // binder.
  if (aBindAgain) {
    if (TrdbmsMetaData *binder = generator->Binder())
      TObjectBrowserNodeSet::BindMetadata(*binder, CheckedConnection(*data));
  }
  // Every operation passed in shares the form (schema, object name, 0, nullptr, script) and
  // appends its text to script. That shared form is why each menu handler below can be a single
  // line.
  QStringList script;
  ((*generator).*aOperation)(data->SchemaName(), data->ObjectName(), 0, nullptr, script);
  DoSQLGenerated(script, data);
}

// Each of these handlers only picks the generator operation. All of them act on the focused node
// itself, with no lookup of a parent node.
void TframeObjectBrowser::mniSQLCode_SelectAsterixClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_SelectAsterix);
}

void TframeObjectBrowser::mniSQLCode_SelectCountAsterixClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_SelectCountAsterix);
}

void TframeObjectBrowser::mniSQLCode_SelectAllFieldsClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_SelectAllFields);
}

void TframeObjectBrowser::mniSQLCode_selectAllFieldswhereAllFIeldsClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_SelectAllFieldsWhereAllFields);
}

void TframeObjectBrowser::mniSQLCode_InsertintovaluesClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_Insert);
}

void TframeObjectBrowser::mniSQLCode_InsertintoselectClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_InsertSelect);
}

void TframeObjectBrowser::mniSQLCode_UpdateWhereKeyClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_UpdateWhereKey);
}

void TframeObjectBrowser::mniSQLCode_DeleteWhereKeyClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKey, /*aBindAgain=*/true);
}

// The key to select by depends on the node type: a table uses its own key, and an index names the
// key fields by its own name. A view generates nothing but still falls through to DoSQLGenerated
// with an empty script, while any other node type returns without output.
void TframeObjectBrowser::mniSQLCode_SelectallfieldswherekeyClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  // The data starts as the focused node's own, so the table and view cases report to
  // DoSQLGenerated with that node.
  TObjectBrowserNodeData *tableData = data;
  QStringList script;
  switch (data->NodeType()) {
    case NT::ntUsrTable:
      NewSQLGenerator(data->Connection())
          ->GenerateSQL_SelectAllFieldsWhereKey(data->SchemaName(), data->ObjectName(), 0, script);
      break;
    case NT::ntIndex: {
      // An index node's table sits two levels above it; when that node carries no data, nothing is
      // generated.
      tableData = NodeData(NodeAbove(node, 2));
      if (!tableData) return;
      NewSQLGenerator(tableData->Connection())
          ->GenerateSQL_SelectAllFieldsWhereIndex(tableData->SchemaName(), tableData->ObjectName(),
                                                  data->ObjectName(), 0, script);
      break;
    }
    case NT::ntUsrView:
      break;
    default:
      return;
  }
  DoSQLGenerated(script, tableData);
}

namespace {

// The model's table for a node's data; its columns are read first when the model
// holds none yet.
TRDBMSTable *TableWithColumns(TRDBMSSQLGenerator &aGenerator, const TObjectBrowserNodeData &aTableData) {
  // This only forwards the node's schema, name and scope kind, so the model's lookup and column
  // loading decide the result.
  return aGenerator.TableWithColumns(aTableData.SchemaName(), aTableData.ObjectName(), aTableData.ScopeKind());
}

// Only the object-name caption, the list caption and the list pointer are set; every other text is
// empty and the last pointer is null. Callers fill the list before the dialog and pass the same
// list to the generator after it.
std::unique_ptr<TParametersValues> NewValues(const QString &aObjectNameCaption, const QString &aListCaption,
                                             QStringList *aList) {
  return TParametersValues::New(aObjectNameCaption, QString(), QString(), QString(), aListCaption, aList, QString(),
                                QString(), nullptr);
}

}  // namespace

void TframeObjectBrowser::mniSQLCode_SelectSomeFieldsClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  QStringList columns;
  // columns is declared before values, so it outlives the pointer that values keeps to it.
  std::unique_ptr<TParametersValues> values = NewValues(QString(), QStringLiteral("Columns"), &columns);
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(data->Connection());
  // The table's columns must be in the model before SchemaGetTable_Fields can list them into
  // columns.
  const TRDBMSTable *table = TableWithColumns(*generator, *data);
  generator->MetaData().SchemaGetTable_Fields(table, columns);
  // Cancelling the dialog ends the command without any text.
  if (!ShowParametersDialog(QStringLiteral("Select {Fields}"), DisplayOption(dpCheckListBox), values.get())) return;
  QStringList script;
  // No key list is passed here, unlike the where-key variant below, which passes the key fields as
  // well.
  generator->GenerateSQL_SelectClause(data->SchemaName(), data->ObjectName(), 0, &columns, nullptr, script);
  DoSQLGenerated(script, data);
}

void TframeObjectBrowser::mniSQLCode_SelectSomeFieldsWhereKeyClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  // tableData stays null for any node other than a table or an index, which ends the command.
  TObjectBrowserNodeData *tableData = nullptr;
  if (data->NodeType() == NT::ntUsrTable)
    tableData = data;
  else if (data->NodeType() == NT::ntIndex)
    tableData = NodeData(NodeAbove(node, 2));
  if (!tableData) return;  // a view has no key to select by

  QStringList columns, keys;
  std::unique_ptr<TParametersValues> values = NewValues(QString(), QStringLiteral("Columns"), &columns);
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(tableData->Connection());
  const TRDBMSTable *table = TableWithColumns(*generator, *tableData);
  generator->MetaData().SchemaGetTable_Fields(table, columns);
  // data equals tableData only for a table node, whose primary key gives the fields. For an index,
  // the fields are those of the index named by the focused node.
  if (data == tableData)
    generator->MetaData().SchemaGetTable_PrimaryKey(table, keys);
  else
    generator->MetaData().SchemaGetTable_IndexFields(table, data->ObjectName(), keys);
  QStringList script;
  // A cancelled dialog leaves the script empty, and the check below then skips DoSQLGenerated
  // altogether.
  if (ShowParametersDialog(QStringLiteral("Select fields"), DisplayOption(dpCheckListBox), values.get()))
    generator->GenerateSQL_SelectClause(tableData->SchemaName(), tableData->ObjectName(), 0, &columns, &keys,
                                        script);
  if (!script.isEmpty()) DoSQLGenerated(script, tableData);
}

void TframeObjectBrowser::mniSQLCode_TableAddColumnClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  // On the Columns folder the table is its parent; any other node is taken as the table itself.
  TObjectBrowserNodeData *tableData = data->NodeType() == NT::ntColumns ? NodeData(node->parent()) : data;
  if (!tableData) return;
  QStringList script;
  // The column name and data type are the generator's placeholder constants, not anything the user
  // entered.
  NewSQLGenerator(tableData->Connection())
      ->GenerateSQL_AltertableAddColumn(tableData->SchemaName(), tableData->ObjectName(), 0,
                                        QString::fromLatin1(TRDBMSSQLGenerator::kNewColumnPlaceholder),
                                        QString::fromLatin1(TRDBMSSQLGenerator::kDataTypePlaceholder), script);
  DoSQLGenerated(script, tableData);
}

void TframeObjectBrowser::mniSQLCode_TableDropColumnClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  // The focused node is the column, with its table two levels above. The column's own name is
  // dropped, and DoSQLGenerated gets the column's data rather than the table's.
  TObjectBrowserNodeData *tableData = NodeData(NodeAbove(node, 2));
  if (!tableData) return;
  QStringList script;
  NewSQLGenerator(tableData->Connection())
      ->GenerateSQL_AltertableDropColumn(tableData->SchemaName(), tableData->ObjectName(), 0, data->ObjectName(),
                                         script);
  DoSQLGenerated(script, data);
}

void TframeObjectBrowser::mniSQLCode_TableDropIndexClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  // As with dropping a column, the index name comes from the focused node and the table from two
  // levels above.
  TObjectBrowserNodeData *tableData = NodeData(NodeAbove(node, 2));
  if (!tableData) return;
  QStringList script;
  NewSQLGenerator(tableData->Connection())
      ->GenerateSQL_DropIndex(tableData->SchemaName(), tableData->ObjectName(), 0, data->ObjectName(), script);
  DoSQLGenerated(script, data);
}

void TframeObjectBrowser::mniSQLCode_TableAddIndexClick() { GenerateIndexSQL(false); }

void TframeObjectBrowser::mniSQLCode_TableAddUniqueIndexClick() { GenerateIndexSQL(true); }

void TframeObjectBrowser::GenerateIndexSQL(bool aUnique) {
  // The values are built before the focus check, so a missing node returns without showing the
  // dialog.
  QStringList columns;
  std::unique_ptr<TParametersValues> values =
      NewValues(aUnique ? QStringLiteral("Unique index name") : QStringLiteral("Index name"),
                QStringLiteral("Select columns"), &columns);
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *tableData = nullptr;
  // shown is the number of indexes already listed under the Indexes folder and becomes the suffix
  // of the proposed name; from a table node it stays 0. For a table orders with three listed
  // indexes the proposal reads ix_orders_03.
  int shown = 0;
  if (NodeData(node)->NodeType() == NT::ntIndexes) {
    tableData = NodeData(node->parent());
    shown = node->childCount();
  } else if (NodeData(node)->NodeType() == NT::ntUsrTable) {
    tableData = NodeData(node);
  }
  if (!tableData) return;
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(tableData->Connection());
  const TRDBMSTable *table = TableWithColumns(*generator, *tableData);
  generator->MetaData().SchemaGetTable_Fields(table, columns);
  // The proposed name uses the model table's name, read after its columns were loaded.
  values->Objectname =
      FormatText(aUnique ? QStringLiteral("ux_%s_%.2d") : QStringLiteral("ix_%s_%.2d"), table->ObjectName(), shown);
  // The dialog shows both the name field and the column checklist; cancelling it generates
  // nothing.
  if (!ShowParametersDialog(aUnique ? QStringLiteral("Create unique index") : QStringLiteral("Create Index"),
                            DisplayOption(dpObjectName) | DisplayOption(dpCheckListBox), values.get()))
    return;
  QStringList script;
  // The name passed here is the one left in the dialog, which the user may have edited from the
  // proposal.
  generator->GenerateSQL_CreateIndex(tableData->SchemaName(), tableData->ObjectName(), 0, aUnique,
                                     values->Objectname, columns, script);
  DoSQLGenerated(script, tableData);
}

void TframeObjectBrowser::mniSQLCode_TableAddPrimaryKeyClick() {
  QStringList columns;
  std::unique_ptr<TParametersValues> values =
      NewValues(QStringLiteral("Add primary key"), QStringLiteral("Select columns"), &columns);
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  // On the primary-key node the table is its parent; any other node is taken as the table itself.
  TObjectBrowserNodeData *tableData = data->NodeType() == NT::ntPrimaryKey ? NodeData(node->parent()) : data;
  if (!tableData) return;
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(data->Connection());
  // Unlike the index commands the key's columns were never read first; reading them
  // when the model holds none spares the user an empty list on an unopened table.
  const TRDBMSTable *table = TableWithColumns(*generator, *tableData);
  generator->MetaData().SchemaGetTable_Fields(table, columns);
  // The proposal is pk_ followed by the table name, so a table orders gives pk_orders.
  values->Objectname = FormatText(QStringLiteral("pk_%s"), table->ObjectName());
  if (!ShowParametersDialog(QStringLiteral("Create primary key"),
                            DisplayOption(dpObjectName) | DisplayOption(dpCheckListBox), values.get()))
    return;
  QStringList script;
  generator->GenerateSQL_AlterTableAddPrimaryKey(tableData->SchemaName(), tableData->ObjectName(), 0, false,
                                                 values->Objectname, columns, script);
  // The text is reported with the focused node's data, which on the key node is not the table's.
  DoSQLGenerated(script, data);
}

void TframeObjectBrowser::mniSQLCode_TableDropPrimaryKeyClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  QTreeWidgetItem *tableNode = nullptr;
  // The table node is found by climbing: none for a table, one level for its key node, two levels
  // for a constraint name. Any other node type ends the command.
  switch (data->NodeType()) {
    case NT::ntUsrTable:
      tableNode = node;
      break;
    case NT::ntPrimaryKey:
      tableNode = node->parent();
      break;
    case NT::ntConstraintName:
      tableNode = NodeAbove(node, 2);
      break;
    default:
      return;
  }
  TObjectBrowserNodeData *tableData = NodeData(tableNode);
  if (!tableData) return;
  // Building the table's level replaces the nodes below it, the focused one among
  // them: what the text needs of it is kept aside first.
  TObjectBrowserNodeData focused;
  focused.Assign(*data);
  // The table's level is rebuilt only when it is flagged for reload, with tree updates held off by
  // the guard. The flag is then cleared so a second call reads the model directly.
  if (tableData->Reload) {
    UpdateGuard guard(this);
    fRowSet.AddUserTableAllObjects(tableNode);
    tableData->Reload = false;
  }
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(tableData->Connection());
  // The table is looked up after the rebuild, so the key read below is the current one.
  const TRDBMSTable *table = generator->MetaData().SchemaGetTable(tableData->SchemaName(), tableData->ObjectName(),
                                                                   tableData->ScopeKind());
  QString constraint;
  // Only the first key object is used. A table without a primary key leaves the constraint name
  // empty, and the statement is still generated with it.
  if (const TRDBMSIndexObject *key = table->PrimaryKey().IsEmpty() ? nullptr : table->PrimaryKey().First())
    // The key is dropped as a constraint, by the constraint's own name where the
    // engine names it apart from the key's index.
    constraint = key->ObjectDescription().isEmpty() ? key->ObjectName() : key->ObjectDescription();
  QStringList script;
  // The schema comes from the focused node's copy and the table name from the table node's data.
  generator->GenerateSQL_AlterTableDropConstraint(focused.SchemaName(), tableData->ObjectName(), 0, constraint,
                                                  script);
  // focused is a local copy, so the pointer handed over here is valid only for the length of this
  // call.
  DoSQLGenerated(script, &focused);
}
