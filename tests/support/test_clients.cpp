/*
 * Builds client command lines from a test server's settings, runs a command and collects its
 * standard output, and reads, writes and splits whole text files.
 */
#include "support/test_clients.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zelqo_test {

std::string PsqlCommand(const ServerConfig &server) {
  // Overwrites the variable for the whole process, so every later child command sees this server's
  // password until another call replaces it.
  setenv("PGPASSWORD", server.password.c_str(), 1);
  return "psql -X -h " + server.host + " -p " + std::to_string(server.port) + " -U " + server.user + " -d " +
         server.database;
}

std::string MariadbCommand(const ServerConfig &server) {
  setenv("MYSQL_PWD", server.password.c_str(), 1);
  return "mariadb --no-defaults --default-character-set=utf8mb4 -h " + server.host + " -P " +
         std::to_string(server.port) + " -u " + server.user;
}

std::string CommandOutput(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  EXPECT_EQ(status, 0) << command << "\n" << out.substr(0, 2000);
  return out;
}

void WriteTextFile(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

std::string ReadTextFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitAt(const std::string &text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Letting i reach the size pushes the last piece too: "a,,b" at ',' gives "a", "", "b", and an
  // empty text gives one empty piece.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace zelqo_test
