#pragma once
// Table scripts for a set of tables of one schema: the statements of
// TRDBMSSQLGenerator::GenerateSQL_CreateTable gathered under banners, either
// part by part ("Drop tables", then "Create tables", ...) or table by table.
//
// GenerateTableScript reads the server on a connection of its own, into a schema
// model of its own, so it may run on any thread while the object browser keeps
// using its connection and the shared model.
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "metadata/rdbms.schema.h"
#include "sqlgen/rdbms.SQLGenerator.h"

class TrdbmsConnection;

struct TScriptTableGenerateOptions {
  // Not yet connected; the task connects it, uses it and closes it. Made from
  // copies of the node's settings (TrdbmsConnection::Clone).
  std::unique_ptr<TrdbmsConnection> Connection;
  QString SchemaName;
  TrdbmsNamingConvention NamingConvention = TrdbmsNamingConvention::ncSchemaName;
  bool CollatePerTable = false;
  TrdbmsCreateTableParts CreateParts;
};

// The caption of a part as the script's banner shows it.
QString CreateTablePartCaption(TrdbmsCreateTablePart aPart);

// "/* .................... caption ......... */": padded with full stops to aWidth
// characters; a caption too long for the width gets no trailing stops.
QString ScriptBanner(const QString &aCaption, int aWidth = 80);

// Collects statements as GenerateSQL_CreateTable hands them over and joins them
// once at the end (large schemas would otherwise copy the script again and again).
class TScriptAssembler {
public:
  explicit TScriptAssembler(bool aCollatePerTable) : fCollatePerTable(aCollatePerTable) {}
  void Add(const QString &aFQName, TrdbmsCreateTablePart aPart, const QString &aStatement);
  QString Result() const;

private:
  static constexpr int kParts = 10;
  bool fCollatePerTable;
  QString fCurrentTable;
  QString fCollated;
  std::array<QString, kParts> fParts;
};

// Connects aOptions.Connection, reads the user tables of the schema and writes
// the script of those named in aTables (exact names). aOnTable runs before each
// table is read; aStop (may be null) ends the walk early, with an empty result.
// Errors of the server or the connection are raised.
QString GenerateTableScript(TScriptTableGenerateOptions &aOptions, QStringList aTables,
                            const std::function<void()> &aOnTable = {}, const std::atomic<bool> *aStop = nullptr);
