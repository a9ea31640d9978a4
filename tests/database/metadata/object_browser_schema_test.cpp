/*
 * Checks the cache that maps connection names to schema models. UseSchema creates a model on the
 * first use of an exact name and returns that same model afterwards, also across threads.
 * GetStoredMethodState looks a routine up in that model and creates the schema it asks about along
 * the way. The connection-status handler is only stored. The StoredMethodState fixture seeds one
 * procedure and one function before each of its tests.
 */
#include <gtest/gtest.h>

#include "dbclient/dbc.errors.h"
#include "metadata/ObjectBrowser.Schema.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Kind = TRDBMSParameterObjectKind;
using State = TRDBMSParameterObjectState;
using Scope = TRDBMSScopeKind;

// The cache compares this key as an exact string.
const QString kConnection = "db1|PG|sales";

TEST(ObjectBrowserSchemaCache, OneModelPerExactConnectionName) {
  TObjectBrowserSchema cache;
  TRDBMSSchema *model = cache.UseSchema(kConnection);
  EXPECT_EQ(cache.UseSchema(kConnection), model);
  // Case matters in the key, and the empty string is a key of its own; ObjectBrowserSchema()
  // returns one shared instance.
  EXPECT_NE(cache.UseSchema("db1|PG|Sales"), model);
  EXPECT_NE(cache.UseSchema(""), model);
  EXPECT_EQ(&ObjectBrowserSchema(), &ObjectBrowserSchema());
}

// A cache with one procedure and one function in the My scope of schema "app".
class StoredMethodState : public ::testing::Test {
protected:
  void SetUp() override {
    // Use("app") creates the schema; the procedure is valid and the function invalid, so a found
    // routine's state differs from osNotSupported.
    TRNBMSScope *my = cache.UseSchema(kConnection)->Use("app")->My();
    my->StoredProcedures().Add(std::make_unique<TRDBMSParametersObject>("app", "Calc", Kind::okSQLProcedure,
                                                                        State::osValid));
    my->StoredFunctions().Add(std::make_unique<TRDBMSParametersObject>("app", "Price", Kind::okSQLFunction,
                                                                       State::osInvalid));
  }
  State Ask(const QString &aSchema, const QString &aName, Scope aScope, Kind aKind) {
    return cache.GetStoredMethodState(kConnection, aSchema, aName, aScope, aKind);
  }
  TObjectBrowserSchema cache;
};

TEST_F(StoredMethodState, FindsTheRoutineByNameIgnoringAsciiCaseInTheListOfItsKind) {
  struct Case {
    const char *name;
    Scope scope;
    Kind kind;
    State state;
  };
  // The name match ignores ASCII case, but only the list of the requested kind in the requested
  // scope is searched; anything not found, or not of a routine kind, gives osNotSupported.
  for (const Case &c : {
           Case{"Calc", Scope::skMy, Kind::okSQLProcedure, State::osValid},
           Case{"PRICE", Scope::skMy, Kind::okSQLFunction, State::osInvalid},
           Case{"price", Scope::skMy, Kind::okSQLFunction, State::osInvalid},
           Case{"Calc", Scope::skMy, Kind::okSQLFunction, State::osNotSupported},     // other list
           Case{"Price", Scope::skSystem, Kind::okSQLFunction, State::osNotSupported},  // other scope
           Case{"Missing", Scope::skMy, Kind::okSQLProcedure, State::osNotSupported},
           Case{"Calc", Scope::skMy, Kind::okSQLTable, State::osNotSupported},
           Case{"Calc", Scope::skMy, Kind::okSQLView, State::osNotSupported},
           // Not a routine kind: the scope is not looked at, so no "Invalid Scope".
           Case{"Calc", Scope::skUnknown, Kind::okSQLTable, State::osNotSupported},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ask("app", c.name, c.scope, c.kind), c.state);
  }
}

TEST_F(StoredMethodState, AskingCreatesTheMissingModelAndSchema) {
  TRDBMSSchema *model = cache.UseSchema(kConnection);
  EXPECT_FALSE(model->IsSchema("reports"));
  // Asking creates the schema as a side effect, even when nothing is found.
  EXPECT_EQ(Ask("reports", "Calc", Scope::skMy, Kind::okSQLProcedure), State::osNotSupported);
  EXPECT_TRUE(model->IsSchema("reports"));

  // An unknown connection name gets a new model, and that model gets the schema too.
  EXPECT_EQ(cache.GetStoredMethodState("other|MySQL|db", "x", "p", Scope::skMy, Kind::okSQLTable),
            State::osNotSupported);
  EXPECT_TRUE(cache.UseSchema("other|MySQL|db")->IsSchema("x"));
}

TEST_F(StoredMethodState, RoutineKindWithInvalidScopeRaises) {
  // For routine kinds the scope must be My or System; any other scope raises "Invalid Scope", as
  // getScope does.
  for (Scope scope : {Scope::skUnknown, Scope::akOther}) {
    for (Kind kind : {Kind::okSQLProcedure, Kind::okSQLFunction}) {
      try {
        Ask("app", "Calc", scope, kind);
        ADD_FAILURE() << "no exception";
      } catch (const dbc::Exception &e) {
        EXPECT_STREQ(e.what(), "Invalid Scope");
      }
    }
  }
}

TEST(ObjectBrowserSchemaCache, ConcurrentUseSchemaAgreesOnOneModelPerName) {
  TObjectBrowserSchema cache;
  constexpr int kThreads = 8;
  constexpr int kNames = 50;
  // seen[t][n] holds the first model thread t got for name n; changed counts every later lookup
  // that returned a different model.
  std::vector<std::vector<TRDBMSSchema *>> seen(kThreads, std::vector<TRDBMSSchema *>(kNames, nullptr));
  std::atomic<int> changed{0};
  // All threads wait on go, so their first lookups race each other.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < kNames; ++i) {
          // Each thread starts at another name so that first inserts collide.
          const int n = (i + 7 * t + round) % kNames;
          TRDBMSSchema *model = cache.UseSchema(QString("srv|PG|db%1").arg(n));
          if (!seen[t][n]) seen[t][n] = model;
          else if (seen[t][n] != model) ++changed;
        }
      }
    });
  }
  go = true;
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(changed.load(), 0);
  // Every thread's first model must equal the one the cache returns afterwards.
  for (int n = 0; n < kNames; ++n) {
    TRDBMSSchema *model = cache.UseSchema(QString("srv|PG|db%1").arg(n));
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t][n], model) << "thread " << t << " name " << n;
  }
}

TEST(ObjectBrowserSchemaCache, ConnectionStatusHandlerIsKeptAndNeverRaisedByTheCache) {
  TObjectBrowserSchema cache;
  // There is no handler until one is set; UseSchema never calls it, and only a direct call does.
  EXPECT_FALSE(cache.OnConnectionStatus());
  int calls = 0;
  cache.SetOnConnectionStatus([&](TObjectBrowserSchema *, TObjectBrowserConnectionStatus, const QString &) {
    ++calls;
  });
  cache.UseSchema(kConnection);
  ASSERT_TRUE(cache.OnConnectionStatus());
  EXPECT_EQ(calls, 0);
  cache.OnConnectionStatus()(&cache, TObjectBrowserConnectionStatus::csConnected, kConnection);
  EXPECT_EQ(calls, 1);
}

}  // namespace
