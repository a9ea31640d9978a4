#pragma once
// What the generator's text tests share: a generator over a model of its own for
// each dialect, and readable failures for texts with their CR LF.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

#include "dbclient/dbc.dataset.h"
#include "sqlgen/rdbms.SQLGenerator.h"

// Readable failures: texts with their CR LF shown.
inline void PrintTo(const QString &aText, std::ostream *aOut) {
  *aOut << ::testing::PrintToString(aText.toStdString());
}

namespace {


using dbc::FieldType;
using P = TrdbmsCreateTablePart;

inline dbc::FieldDef Def(const char *aName, FieldType aType) {
  dbc::FieldDef def;
  def.name = aName;
  def.data_type = aType;
  return def;
}

constexpr TrdbmsRDBMSKind kOra = rdbmsKind::Oracle;
constexpr TrdbmsRDBMSKind kMS = rdbmsKind::MSSQL;
constexpr TrdbmsRDBMSKind kMy = rdbmsKind::MySQL;
constexpr TrdbmsRDBMSKind kFB = rdbmsKind::Firebird;
constexpr TrdbmsRDBMSKind kPG = rdbmsKind::PostgreSQL;
constexpr TrdbmsRDBMSKind kNx = rdbmsKind::NexusDB;

struct Generator {
  explicit Generator(TrdbmsRDBMSKind aKind, QString aDefaultSchema = QStringLiteral("public"),
                     QString aDatabase = QStringLiteral("d")) {
    auto meta = std::make_unique<TRDBMSModelMetaData>(&schema, aKind, aDefaultSchema, aDatabase);
    metaData = meta.get();
    gen = std::make_unique<TRDBMSSQLGenerator>(std::move(meta));
  }
  // Table t (id, name, price) with primary key id, as the examples use it.
  TRDBMSTable *Table(const QString &aSchema, const QString &aName, const QStringList &aColumns,
                     const QStringList &aKey = {}) {
    TRDBMSTable *table = schema.Use(aSchema)->My()->Tables()->Use(aName);
    for (const QString &c : aColumns) table->AddColumn(c);
    if (!aKey.isEmpty()) {
      auto key = std::make_unique<TRDBMSIndexObject>(QStringLiteral("pk_") + aName);
      key->SetIndexKind(TRDBMSIndexKind::xkPrimaryKey);
      for (const QString &c : aKey) key->AddColumn(c);
      table->PrimaryKey().Add(std::move(key));
    }
    return table;
  }
  TRDBMSTable *Orders() {
    return Table(QStringLiteral("public"), QStringLiteral("t"), {"id", "name", "price"}, {"id"});
  }
  TRDBMSSchema schema;
  TRDBMSModelMetaData *metaData = nullptr;
  std::unique_ptr<TRDBMSSQLGenerator> gen;
};

inline QString One(const QStringList &aScript) {
  EXPECT_EQ(aScript.size(), 1);
  return aScript.isEmpty() ? QString() : aScript.front();
}

}  // namespace
