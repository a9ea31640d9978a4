#pragma once
// A PostgreSQL source that stops at a known row until the test lets it go: the
// test's own session holds an advisory lock, and the source query waits for that
// lock when it reaches the row. So an abort test can ask for the abort while the
// transfer is surely in the middle of its rows, however loaded the machine is, and
// without a server that is slow to build its first row.
#include <unistd.h>

#include <QString>

#include <atomic>
#include <memory>
#include <string>

#include "dbclient/dbc.connection.h"
#include "support/test_engines.h"

namespace zelqo_test {

class SourceGate {
 public:
  // Throws the connection's error when the server cannot be reached.
  SourceGate() : fKey(static_cast<int>(::getpid()) * 16 + NextSerial()) {
    fConnection = std::make_unique<dbc::Connection>(PostgresParams());
    fConnection->open();
    Run("select pg_advisory_lock(" + Key() + ")");
  }
  ~SourceGate() { Open(); }

  // aRows rows (g, and a text of 50 "x"); the one after aBeforeGate waits at the gate.
  QString Query(int aRows = 10000, int aBeforeGate = 5000) const {
    return QStringLiteral("select g, repeat('x', 50) as x, case when g = %1 then length(pg_advisory_lock(%2)::text) "
                          "end as w from generate_series(1, %3) g")
        .arg(aBeforeGate + 1)
        .arg(QString::fromStdString(Key()))
        .arg(aRows);
  }

  // Lets the source go on; closing the session frees its lock.
  void Open() noexcept {
    try {
      fConnection.reset();
    } catch (...) {
      // The server frees the lock when the session goes, whichever way it goes.
    }
  }

 private:
  static int NextSerial() {
    static std::atomic<int> serial{0};
    return serial.fetch_add(1) % 16;
  }
  // Two keys: a class of this test's own and a number of this process.
  std::string Key() const { return "4141, " + std::to_string(fKey); }
  void Run(const std::string &aSQL) {
    dbc::Query q(*fConnection);
    q.set_sql(aSQL);
    q.open();
    q.close();
  }
  int fKey;
  std::unique_ptr<dbc::Connection> fConnection;
};

}  // namespace zelqo_test
