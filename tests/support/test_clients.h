#pragma once
// The engines' own command-line clients (psql, mariadb, isql-fb), run by tests that
// compare the program's answers with theirs. Command lines are made only of the test
// servers' settings and the test's own paths; passwords go through the environment.
#include <string>
#include <vector>

#include "support/test_servers.h"

namespace zelqo_test {

// psql on the PostgreSQL test server, without a start-up file; options and files follow.
std::string PsqlCommand(const ServerConfig &server);
// The mariadb client on the MariaDB test server, in UTF-8, without option files.
std::string MariadbCommand(const ServerConfig &server);

// Runs a command line and gives its standard output; a non-zero exit fails the test.
std::string CommandOutput(const std::string &command);

void WriteTextFile(const std::string &path, const std::string &text);
std::string ReadTextFile(const std::string &path);

// `text` cut at every `separator`; n separators give n+1 pieces.
std::vector<std::string> SplitAt(const std::string &text, char separator);

}  // namespace zelqo_test
