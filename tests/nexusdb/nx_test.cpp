#include <gtest/gtest.h>

#include "nexusdb/nx.h"
#include "support/test_servers.h"

namespace {

// Answers every statement with the same rows and remembers what it was asked.
class FakeEngine : public nx::ServerEngine {
 public:
  void OpenSession() override {}
  void OpenDatabase(const nx::Database &) override {}
  // Keeps only the SQL and parameters of the latest call and returns the same rows every time, so
  // a test can read back what a query bound.
  nx::RowSet Execute(const nx::Database &, const QString &sql, const QMap<QString, QString> &params) override {
    lastSql = sql;
    lastParams = params;
    return rows;
  }
  nx::RowSet rows;
  QString lastSql;
  QMap<QString, QString> lastParams;
};

// The database holds the address of the session member, so the two are created and destroyed
// together as one object.
struct Opened {
  nx::Session session;
  nx::Database database;
  explicit Opened(nx::ServerEngine *engine) {
    session.Engine = engine;
    database.DBSession = &session;
  }
};

}  // namespace

TEST(NexusDbStandIn, InProcessEngineOpensFoldersButRunsNoSql) {
  zelqo_test::TempDir dir;
  auto engine = nx::CreateEngine(nx::EngineKind::InProcess, QString(), 0);
  Opened db(engine.get());
  db.database.AliasPath = QString::fromStdString(dir.path());
  db.database.Open();
  EXPECT_TRUE(db.database.Active());
  EXPECT_TRUE(db.session.Connected());

  nx::Query q(&db.database);
  q.SQL = QStringLiteral("select * from #TABLES");
  try {
    q.Open();
    FAIL() << "the in-process engine has no SQL";
  } catch (const dbc::Exception &e) {
    EXPECT_STREQ(e.what(), "SQL engine not available");
  }

  // The alias path names a file never created in the temporary folder, so opening throws nx::Error
  // and leaves the database inactive.
  Opened missing(engine.get());
  missing.database.AliasPath = QString::fromStdString(dir.file("nope"));
  EXPECT_THROW(missing.database.Open(), nx::Error);
  EXPECT_FALSE(missing.database.Active());
}

TEST(NexusDbStandIn, RemoteEngineKeepsItsAddressButCannotOpen) {
  auto engine = nx::CreateEngine(nx::EngineKind::Remote, QStringLiteral("db1"), 16000);
  auto *remote = dynamic_cast<nx::RemoteEngine *>(engine.get());
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote->Transport->ServerName, QStringLiteral("db1"));
  EXPECT_EQ(remote->Transport->Port, 16000);
  Opened db(engine.get());
  db.database.AliasName = QStringLiteral("sales");
  try {
    db.database.Open();
    FAIL();
  } catch (const nx::Error &e) {
    EXPECT_STREQ(e.what(), "NexusDB remote server engine is not available on this platform");
  }
  EXPECT_FALSE(db.session.Connected());
}

TEST(NexusDbStandIn, FakeEngineAnswersQueriesThroughTheFactory) {
  // Stays null until CreateEngine runs the factory. After that it points into the engine that
  // `engine` owns.
  FakeEngine *fake = nullptr;
  nx::SetEngineFactory([&fake](nx::EngineKind, const QString &, int) {
    auto engine = std::make_unique<FakeEngine>();
    engine->rows.fields = {QStringLiteral("RECNO"), QStringLiteral("TABLE_NAME")};
    engine->rows.rows = {{1, QStringLiteral("alpha")}, {2, QStringLiteral("beta")}};
    fake = engine.get();
    return engine;
  });
  auto engine = nx::CreateEngine(nx::EngineKind::Remote, QStringLiteral("db1"), 0);
  // Cleared at once, because the lambda captures the local `fake` by reference and would outlive
  // it in later CreateEngine calls.
  nx::SetEngineFactory(nullptr);

  Opened db(engine.get());
  db.database.AliasName = QStringLiteral("sales");
  nx::Query q(&db.database);
  q.SQL = QStringLiteral("select * from #fields where TABLE_NAME = :NAME");
  q.SetParam(QStringLiteral("NAME"), QStringLiteral("alpha"));
  q.Open();
  EXPECT_EQ(fake->lastParams.value(QStringLiteral("NAME")), QStringLiteral("alpha"));
  QStringList names;
  // The lookup by "table_name" finds the field "TABLE_NAME", so names are matched without regard
  // to case. The loop yields one name per row in the fake's order.
  for (; !q.Eof(); q.Next()) names << q.FieldByName(QStringLiteral("table_name")).toString();
  EXPECT_EQ(names, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
  EXPECT_TRUE(q.FieldByName(QStringLiteral("TABLE_NAME")).isNull()) << "past the end";
}
