/*
 * Builds a table script by connecting a private connection, loading the schema's user tables into
 * a private model and passing each wanted table to TRDBMSSQLGenerator::GenerateSQL_CreateTable.
 * The generator hands every statement to a TScriptAssembler through a callback. The assembler
 * either appends it at once under a banner per table, or files it into one of ten part buffers
 * that Result joins in part order, each under its caption's banner. The connection is closed when
 * GenerateTableScript leaves, whether by return or by exception.
 */
#include "sqlgen/rdbms.ScriptGenerator.h"

#include <algorithm>

#include "connection/rdbms.connection.classes.h"
#include "connection/rdbms.connection.h"
#include "dbclient/dbc.errors.h"
#include "metadata/rdbms.metadata.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// In the part-by-part layout, statements of creating parts are followed by an empty line;
// statements of dropping parts come one per line.
bool IsCreatingPart(TrdbmsCreateTablePart aPart) {
  using P = TrdbmsCreateTablePart;
  return aPart == P::tpCreateTable || aPart == P::tpCreateTableIfnotExists || aPart == P::tpCreateConstraints ||
         aPart == P::tpCreatePrimaryKey || aPart == P::tpCreateIndexes;
}

}  // namespace

QString CreateTablePartCaption(TrdbmsCreateTablePart aPart) {
  // Indexed by the part's ordinal, so the order must stay that of the TrdbmsCreateTablePart
  // ordinals.
  static const char *const captions[] = {"Drop tables",          "Drop table if exists",       "Drop constraints",
                                         "Drop primary key",     "Drop indexes",               "Create tables",
                                         "Create table if not exists", "Create constraints", "Create primary key",
                                         "Create indexes"};
  const int ordinal = static_cast<int>(aPart);
  // An ordinal outside 0..9 gets an empty caption.
  return ordinal >= 0 && ordinal < 10 ? QString::fromLatin1(captions[ordinal]) : QString();
}

QString ScriptBanner(const QString &aCaption, int aWidth) {
  QString text = QString(20, u'.') + u' ' + aCaption + u' ';
  const qsizetype stops = aWidth - text.size() - 6;
  if (stops > 0) text += QString(stops, u'.');
  return QStringLiteral("/* ") + text + QStringLiteral(" */");
}

void TScriptAssembler::Add(const QString &aFQName, TrdbmsCreateTablePart aPart, const QString &aStatement) {
  // A banner opens whenever the table name changes, with a blank line before every banner but the
  // first; a table whose statements come again after another table's gets a second banner.
  if (fCollatePerTable) {
    if (aFQName != fCurrentTable) {
      if (!fCurrentTable.isEmpty()) fCollated += kCRLF;
      fCurrentTable = aFQName;
      fCollated += ScriptBanner(aFQName) + kCRLF;
    }
    fCollated += aStatement + kCRLF + kCRLF;
    return;
  }
  const int ordinal = static_cast<int>(aPart);
  // A statement of an unknown part is dropped.
  if (ordinal < 0 || ordinal >= kParts) return;
  QString &builder = fParts[static_cast<std::size_t>(ordinal)];
  builder += aStatement + kCRLF;
  if (IsCreatingPart(aPart)) builder += kCRLF;
}

QString TScriptAssembler::Result() const {
  if (fCollatePerTable) return fCollated;
  qsizetype size = 0;
  // The extra 100 characters per part leave room for its banner and line breaks.
  for (const QString &part : fParts) size += part.size() + 100;
  QString result;
  result.reserve(size);
  for (int i = 0; i < kParts; ++i) {
    const QString &part = fParts[static_cast<std::size_t>(i)];
    if (part.isEmpty()) continue;
    result += ScriptBanner(CreateTablePartCaption(static_cast<TrdbmsCreateTablePart>(i))) + kCRLF;
    result += part + kCRLF;
  }
  return result;
}

QString GenerateTableScript(TScriptTableGenerateOptions &aOptions, QStringList aTables,
                            const std::function<void()> &aOnTable, const std::atomic<bool> *aStop) {
  auto stopped = [aStop] { return aStop && aStop->load(std::memory_order_acquire); };
  // No tables or no parts give an empty script without connecting.
  if (aTables.isEmpty() || aOptions.CreateParts.IsEmpty()) return {};
  TrdbmsConnection *connection = aOptions.Connection.get();
  if (!connection) throw dbc::Exception("The script generator has no connection");
  // Sorted with the same ordering that binary_search uses below to test each schema table against
  // the wanted names.
  std::sort(aTables.begin(), aTables.end(), OrdinalLess);

  QString error;
  if (!connection->Connected() && !connection->DoConnect(error))
    throw dbc::Exception(error.isEmpty() ? std::string("Could not connect") : error.toStdString());
  // Disconnects on every way out after the connect, exceptions included; errors of the disconnect
  // are dropped.
  struct Closer {
    TrdbmsConnection *connection;
    ~Closer() {
      QString ignored;
      connection->Disconnect(ignored);
    }
  } closer{connection};

  // A model of our own: the object browser's cached one belongs to its thread.
  TRDBMSSchema model;
  // The generator takes ownership of the metadata object; binder stays a valid reference into it
  // because the object itself does not move.
  auto metaData = std::make_unique<TRDBMSBinderMetaData>(connection);
  TrdbmsMetaData &binder = metaData->Binder();
  binder.BindConnection(connection);
  binder.BindSchema(&model);
  binder.SetDefaultSchema(connection->Database().MetaDefSchema);
  TRDBMSSQLGenerator generator(std::move(metaData));
  generator.SetNamingConvention(aOptions.NamingConvention);

  const QString &schema = aOptions.SchemaName;
  // Only the schema's table list is loaded here; each table's details are loaded just before its
  // script is made.
  binder.UpdateTables(schema, TRDBMSScopeKind::skMy);
  TRDBMSTaggedStrings tables;
  binder.SchemaGetTables(schema, TRDBMSScopeKind::skMy, &tables);

  TScriptAssembler assembler(aOptions.CollatePerTable);
  const auto collect = [&assembler](const QString &aFQName, TrdbmsCreateTablePart aPart, const QString &aStatement) {
    assembler.Add(aFQName, aPart, aStatement);
  };
  for (const TRDBMSTaggedString &entry : tables) {
    // A stop returns an empty script, not a partial one.
    if (stopped()) return {};
    if (!std::binary_search(aTables.cbegin(), aTables.cend(), entry.Text, OrdinalLess)) continue;
    if (aOnTable) aOnTable();
    binder.UpdateTable(schema, entry.Text, TRDBMSScopeKind::skMy);
    const TRDBMSTable *table = binder.SchemaGetTable(schema, TRDBMSScopeKind::skMy, entry.Text);
    generator.GenerateSQL_CreateTable(*table, aOptions.CreateParts, collect);
  }
  if (stopped()) return {};
  return assembler.Result();
}
