#pragma once
// Embedded Firebird for tests: a private lock folder and parameters of a database file.
#include <cstdlib>
#include <memory>
#include <string>

#include "dbc.connection.h"
#include "test_servers.h"

namespace zelqo_test {

// The embedded engine keeps its lock files in /tmp/firebird unless told otherwise; that
// folder may belong to a server's user. One private folder for the whole process (the
// engine reads the setting once), unless another test set one first.
inline void PrepareEmbeddedFirebird() {
  static const std::unique_ptr<TempDir> lock_dir = [] {
    auto dir = std::make_unique<TempDir>();
    setenv("FIREBIRD_LOCK", dir->path().c_str(), 0);
    return dir;
  }();
}

// OpenOrCreate by default: a session dropped after an abort reopens the same file.
inline dbc::Params EmbeddedFirebirdParams(const std::string &file, const char *mode = "OpenOrCreate") {
  PrepareEmbeddedFirebird();
  dbc::Params p;
  p.set("DriverID", "FB");
  p.set("Database", file);
  p.set("OpenMode", mode);
  return p;
}

}  // namespace zelqo_test
