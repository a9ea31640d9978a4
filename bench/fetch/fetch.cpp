// zelqo-fetch: fetches every row of one SQL text into a Dataset and reports how long
// it took and how much memory and CPU it needed, so the driver can be compared side by
// side with the engines' own command-line clients and with a raw client-library read.
//
//   zelqo-fetch --env pg  "select ..."          test server from ZELQO_PG_* variables
//   zelqo-fetch --env my  "select ..."          test server from ZELQO_MY_* variables
//   zelqo-fetch --env fb  "select ..."          embedded Firebird file ZELQO_FB_DATABASE
//   zelqo-fetch --driver PG --set Server=h --set Database=d ... "select ..."
//   --raw      read with the client library alone (libpq single-row mode,
//              mysql_use_result, a Firebird cursor) and touch every value, without
//              building a Dataset
//   --repeat N run N times and report each run
//
// Output (one line per run): rows=<n> ms=<elapsed> cpu_ms=<user+system> peak_rss_kb=<VmHWM>
// base_rss_kb=<before the first run> dataset_bytes=<column buffers> checksum=<value bytes>.
//
//   zelqo-fetch --suite [--rounds N] [--engines pg,my,fb] [--cases mixed,text50,binary]
//               [--compare LABEL=PATH]... [--fb-file PATH] [--no-cli]
// runs every case on every engine in interleaved rounds, each measurement in a process of
// its own, started through a fresh launcher process (so peak memory and CPU belong to
// that measurement alone, not to the suite, which has the embedded engine loaded): the raw read, the
// Dataset fetch of this build and of every --compare build (another zelqo-fetch), and the
// engine's command-line client where one is installed; then prints min/median/max of the
// elapsed time, the client CPU and the peak memory, the Dataset's bytes per row beside
// the text bytes per row of the result, and the ratios to the raw read.
// Passwords are read from the environment or the command line and never printed.
//
//   zelqo-fetch --launch quiet|keep PROGRAM ARGS...
// (the suite's launcher) runs PROGRAM in a child and then prints launch_ms, launch_cpu_ms
// and launch_peak_kb of that child alone; quiet sends the child's output to /dev/null.
#include <fcntl.h>
#include <firebird/Interface.h>
#include <libpq-fe.h>
#include <mysql.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dbclient/dbc.connection.h"

extern char **environ;

namespace {

long status_kb(const char *key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
  }
  return 0;
}

double cpu_ms_self() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

std::string env(const char *name, const char *fallback) {
  const char *v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The embedded engine keeps lock files in a folder of its own; a private one unless set.
void prepare_firebird_lock() {
  if (std::getenv("FIREBIRD_LOCK")) return;
  const std::string dir = "/tmp/zelqo-fetch-fblock-" + std::to_string(getuid());
  std::filesystem::create_directories(dir);
  setenv("FIREBIRD_LOCK", dir.c_str(), 1);
}

dbc::Params env_params(const std::string &which) {
  dbc::Params p;
  if (which == "pg") {
    p.set("DriverID", "PG");
    p.set("Server", env("ZELQO_PG_HOST", "127.0.0.1"));
    p.set("Port", env("ZELQO_PG_PORT", "55432"));
    p.set("User_Name", env("ZELQO_PG_USER", "zelqo"));
    p.set("Password", env("ZELQO_PG_PASSWORD", "zelqo-test-pw"));
    p.set("Database", env("ZELQO_PG_DATABASE", "zelqo_test"));
  } else if (which == "fb") {
    prepare_firebird_lock();
    p.set("DriverID", "FB");
    p.set("Database", env("ZELQO_FB_DATABASE", ""));
    p.set("OpenMode", "OpenOrCreate");
  } else {
    p.set("DriverID", "MySQL");
    p.set("Server", env("ZELQO_MY_HOST", "127.0.0.1"));
    p.set("Port", env("ZELQO_MY_PORT", "53306"));
    p.set("User_Name", env("ZELQO_MY_USER", "zelqo"));
    p.set("Password", env("ZELQO_MY_PASSWORD", "zelqo-test-pw"));
    p.set("Database", env("ZELQO_MY_DATABASE", "zelqo_test"));
  }
  return p;
}

// The client library's own read, for comparison: every value is touched once.
long long raw_pg(const dbc::Params &p, const std::string &sql, unsigned long long &checksum) {
  const std::string port = p.value("Port");
  const char *keys[] = {"host", "port", "user", "password", "dbname", nullptr};
  const std::string host = p.value("Server"), user = p.value("User_Name"), pw = p.value("Password"),
                    db = p.value("Database");
  const char *values[] = {host.c_str(), port.c_str(), user.c_str(), pw.c_str(), db.c_str(), nullptr};
  PGconn *conn = PQconnectdbParams(keys, values, 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::cerr << PQerrorMessage(conn);
    std::exit(2);
  }
  long long rows = 0;
  PQsendQuery(conn, sql.c_str());
  PQsetSingleRowMode(conn);
  while (PGresult *res = PQgetResult(conn)) {
    if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
      ++rows;
      for (int c = 0; c < PQnfields(res); ++c) checksum += static_cast<unsigned long long>(PQgetlength(res, 0, c));
    } else if (PQresultStatus(res) == PGRES_FATAL_ERROR) {
      std::cerr << PQresultErrorMessage(res);
    }
    PQclear(res);
  }
  PQfinish(conn);
  return rows;
}

long long raw_my(const dbc::Params &p, const std::string &sql, unsigned long long &checksum) {
  MYSQL *conn = mysql_init(nullptr);
  if (!mysql_real_connect(conn, p.value("Server").c_str(), p.value("User_Name").c_str(),
                          p.value("Password").c_str(), p.value("Database").c_str(),
                          static_cast<unsigned>(p.int_value("Port")), nullptr, 0)) {
    std::cerr << mysql_error(conn) << "\n";
    std::exit(2);
  }
  long long rows = 0;
  if (mysql_real_query(conn, sql.data(), sql.size()) == 0) {
    MYSQL_RES *res = mysql_use_result(conn);
    const unsigned n = res ? mysql_num_fields(res) : 0;
    while (MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr) {
      const unsigned long *len = mysql_fetch_lengths(res);
      for (unsigned c = 0; c < n; ++c) checksum += row[c] ? len[c] : 0;
      ++rows;
    }
    if (res) mysql_free_result(res);
  } else {
    std::cerr << mysql_error(conn) << "\n";
  }
  mysql_close(conn);
  return rows;
}

// A Firebird cursor read: every fixed value is touched, every VARCHAR's length read and
// every blob read to its end, as the driver does.
long long raw_fb(const dbc::Params &p, const std::string &sql, unsigned long long &checksum) {
  using namespace Firebird;
  IMaster *master = fb_get_master_interface();
  IStatus *status = master->getStatus();
  ThrowStatusWrapper st(status);
  IProvider *provider = master->getDispatcher();
  long long rows = 0;
  try {
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
    const std::string file = p.value("Database");
    IAttachment *att = provider->attachDatabase(&st, file.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    ITransaction *tra = att->startTransaction(&st, 0, nullptr);
    IStatement *stmt = att->prepare(&st, tra, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    const unsigned n = meta->getCount(&st);
    struct Col {
      unsigned type, offset, null_offset, length;
    };
    std::vector<Col> cols(n);
    for (unsigned i = 0; i < n; ++i)
      cols[i] = {meta->getType(&st, i) & ~1u, meta->getOffset(&st, i), meta->getNullOffset(&st, i),
                 meta->getLength(&st, i)};
    std::vector<unsigned char> msg(meta->getMessageLength(&st));
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    std::vector<char> segment(32768);
    while (rs->fetchNext(&st, msg.data()) == IStatus::RESULT_OK) {
      ++rows;
      for (const Col &c : cols) {
        short null_flag;
        std::memcpy(&null_flag, msg.data() + c.null_offset, sizeof null_flag);
        if (null_flag) continue;
        const unsigned char *v = msg.data() + c.offset;
        if (c.type == SQL_VARYING) {
          std::uint16_t len;
          std::memcpy(&len, v, sizeof len);
          checksum += len;
        } else if (c.type == SQL_BLOB) {
          ISC_QUAD id;
          std::memcpy(&id, v, sizeof id);
          IBlob *blob = att->openBlob(&st, tra, &id, 0, nullptr);
          for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, static_cast<unsigned>(segment.size()), segment.data(), &got);
            if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT) break;
            checksum += got;
          }
          blob->close(&st);
        } else {
          checksum += v[0] + c.length;
        }
      }
    }
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    tra->commit(&st);
    att->detach(&st);
  } catch (const FbException &e) {
    char buf[512];
    master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    std::cerr << buf << "\n";
    std::exit(2);
  }
  provider->release();
  status->dispose();
  return rows;
}

// --- the suite -----------------------------------------------------------------------

struct Case {
  std::string name;
  std::string title;
};

const std::vector<Case> kCases = {
    {"mixed", "1M x 7 mixed"},
    {"text50", "100k x 50 text"},
    {"binary", "200 x 1 MB binary"},
};

// The same values on every engine: an integer, a float, a short text, a timestamp, an
// exact decimal, a boolean and a timestamp with its zone (on engines without zoned
// timestamps, the same moment as a plain one); fifty short texts; 1 MB binary values.
std::string case_sql(const std::string &engine, const std::string &name) {
  if (engine == "fb") {
    if (name == "mixed") return "select id, f, t, ts, n, b, tz from bench_mixed";
    if (name == "text50") {
      std::string s = "select ";
      for (int k = 0; k < 50; ++k) s += (k ? ", c" : "c") + std::to_string(k);
      return s + " from bench_text50";
    }
    return "select v from bench_binary";
  }
  const bool pg = engine == "pg";
  auto rows = [&](const char *n) {
    return pg ? std::string(" from generate_series(1, ") + n + ") as g(i)" : std::string(" from seq_1_to_") + n;
  };
  if (name == "mixed") {
    if (pg)
      return "select i as id, i * 0.5::float8 as f, 'name ' || i as t, timestamp '2024-01-01' + i * interval '1 "
             "second' as ts, round(i / 7.0, 2) as n, i % 2 = 0 as b, timestamptz '2024-01-01 00:00:00+00' + i * "
             "interval '1 second' as tz" +
             rows("1000000");
    return "select seq as id, cast(seq * 0.5 as double) as f, concat('name ', seq) as t, timestamp '2024-01-01 00:00:00' + "
           "interval seq second as ts, round(seq / 7.0, 2) as n, seq % 2 = 0 as b, timestamp '2024-01-01 00:00:00' + "
           "interval seq second as tz" +
           rows("1000000");
  }
  if (name == "text50") {
    std::string s = "select ";
    for (int k = 0; k < 50; ++k) {
      if (k) s += ", ";
      s += pg ? "'val ' || (i + " + std::to_string(k) + ")" : "concat('val ', seq + " + std::to_string(k) + ")";
      s += " as c" + std::to_string(k);
    }
    return s + rows("100000");
  }
  if (pg) return "select decode(repeat('a5', 1048576), 'hex') as v" + rows("200");
  return "select cast(repeat(char(165), 1048576) as binary) as v" + rows("200");
}

// Creates and fills the Firebird file the cases read, unless it exists already. The
// client library is used directly: the blocks' ":i" are variables, not parameters.
void prepare_firebird_file(const std::string &file) {
  if (std::filesystem::exists(file)) return;
  prepare_firebird_lock();
  using namespace Firebird;
  // Filled under another name first, so a run stopped half-way never leaves a partial file.
  const std::string partial = file + ".partial";
  std::filesystem::remove(partial);
  std::string cols, vals, names;
  for (int k = 0; k < 50; ++k) {
    cols += ", c" + std::to_string(k) + " varchar(20)";
    vals += std::string(k ? ", " : "") + "'val ' || (:i + " + std::to_string(k) + ")";
    names += (k ? ", c" : "c") + std::to_string(k);
  }
  const std::vector<std::string> steps = {
      "create table bench_mixed (id integer, f double precision, t varchar(20), ts timestamp, "
      "n numeric(12, 2), b boolean, tz timestamp)",
      "create table bench_text50 (" + cols.substr(2) + ")",
      "create table bench_binary (v blob sub_type binary)",
      "execute block as declare i integer = 1; begin while (i <= 1000000) do begin "
      "insert into bench_mixed values (:i, :i * 0.5, 'name ' || :i, dateadd(:i second to timestamp "
      "'2024-01-01 00:00:00'), round(:i / 7.0, 2), mod(:i, 2) = 0, dateadd(:i second to timestamp "
      "'2024-01-01 00:00:00')); i = i + 1; end end",
      "execute block as declare i integer = 1; begin while (i <= 100000) do begin "
      "insert into bench_text50 (" + names + ") values (" + vals + "); i = i + 1; end end",
      // One 1 MB value made by doubling, stored 200 times.
      "execute block as declare i integer = 0; declare v blob sub_type binary; begin "
      "v = cast(lpad('', 4096, 'x') as varchar(4096) character set octets); "
      "while (i < 8) do begin v = v || v; i = i + 1; end i = 0; "
      "while (i < 200) do begin insert into bench_binary values (:v); i = i + 1; end end",
  };
  IMaster *master = fb_get_master_interface();
  IStatus *status = master->getStatus();
  ThrowStatusWrapper st(status);
  IProvider *provider = master->getDispatcher();
  try {
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
    dpb->insertInt(&st, isc_dpb_page_size, 16384);
    IAttachment *att = provider->createDatabase(&st, partial.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    for (const std::string &sql : steps) {
      ITransaction *tra = att->startTransaction(&st, 0, nullptr);
      att->execute(&st, tra, 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
      tra->commit(&st);
    }
    att->detach(&st);
  } catch (const FbException &e) {
    char buf[512];
    master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    std::cerr << buf << "\n";
    std::exit(2);
  }
  provider->release();
  status->dispose();
  std::filesystem::rename(partial, file);
}

struct Measure {
  double ms = 0, cpu_ms = 0, rss_mb = 0;
  long long rows = 0;
  double dataset_bytes = 0, checksum = 0;
};

std::map<std::string, std::string> parse_fields(const std::string &line) {
  std::map<std::string, std::string> out;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq != std::string::npos) out[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return out;
}

// A child's peak resident size counts what its parent held when it was forked: a child
// of the suite (with the embedded engine loaded) reports at least the suite's size. So
// each measurement is started by a fresh, small launcher (this program in --launch
// mode), whose child forgets even the launcher's peak before it runs the program.
int launch(bool quiet, char **argv) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    // Resets the peak to what the child holds now: the launcher's few private pages.
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd >= 0) {
      (void)!write(fd, "5", 1);
      close(fd);
    }
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 1);
    }
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage u{};
  while (wait4(pid, &status, 0, &u) < 0 && errno == EINTR) {
  }
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu =
      (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  std::printf("\nlaunch_ms=%.1f launch_cpu_ms=%.1f launch_peak_kb=%ld\n", wall, cpu, u.ru_maxrss);
  std::fflush(stdout);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Runs argv through the launcher; the measured program's own line is parsed when capture
// is set (its elapsed time is then the one it reports).
bool spawn_measure(const std::string &self, const std::vector<std::string> &args, bool capture, Measure &m) {
  std::vector<char *> argv;
  std::string launch_flag = "--launch", mode = capture ? "keep" : "quiet";
  argv.push_back(const_cast<char *>(self.c_str()));
  argv.push_back(launch_flag.data());
  argv.push_back(mode.data());
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[1]);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  auto f = parse_fields(out);
  if (!f.count("launch_peak_kb")) return false;
  m.cpu_ms = std::atof(f["launch_cpu_ms"].c_str());
  m.rss_mb = std::atof(f["launch_peak_kb"].c_str()) / 1024.0;
  m.ms = std::atof(f["launch_ms"].c_str());
  if (capture) {
    if (!f.count("rows")) return false;
    m.rows = std::atoll(f["rows"].c_str());
    m.ms = std::atof(f["ms"].c_str());
    m.dataset_bytes = std::atof(f["dataset_bytes"].c_str());
    m.checksum = std::atof(f["checksum"].c_str());
  }
  return true;
}

struct Stats {
  double min = 0, median = 0, max = 0;
};

Stats stats(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

std::string fmt(const Stats &s, int decimals = 0) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*f/%.*f/%.*f", decimals, s.min, decimals, s.median, decimals, s.max);
  return buf;
}

int run_suite(const std::string &self, int rounds, const std::vector<std::string> &engines,
              const std::vector<std::string> &cases, const std::vector<std::pair<std::string, std::string>> &compare,
              std::string fb_file, bool cli) {
  if (std::find(engines.begin(), engines.end(), "fb") != engines.end()) {
    // Named after the cases' columns, so a file of an older layout is never read.
    if (fb_file.empty()) fb_file = "/tmp/zelqo-fetch-" + std::to_string(getuid()) + "-7.fdb";
    std::cerr << "preparing " << fb_file << "\n";
    prepare_firebird_file(fb_file);
    setenv("ZELQO_FB_DATABASE", fb_file.c_str(), 1);
    prepare_firebird_lock();
  }
  // Variants in the order they run within a round: raw first, then each build, then the CLI.
  struct Variant {
    std::string label;
    std::string exe;  // empty: the engine's command-line client
  };
  std::vector<Variant> variants = {{"raw", self}, {"dataset", self}};
  for (const auto &[label, path] : compare) variants.push_back({label, path});
  setenv("PGPASSWORD", env("ZELQO_PG_PASSWORD", "zelqo-test-pw").c_str(), 1);
  setenv("MYSQL_PWD", env("ZELQO_MY_PASSWORD", "zelqo-test-pw").c_str(), 1);
  const bool have_psql = cli && std::system("command -v psql >/dev/null 2>&1") == 0;
  const bool have_mariadb = cli && std::system("command -v mariadb >/dev/null 2>&1") == 0;
  std::map<std::string, std::map<std::string, std::vector<Measure>>> results;  // key engine/case -> variant
  for (int round = 0; round < rounds; ++round) {
    for (const std::string &engine : engines) {
      for (const std::string &name : cases) {
        const std::string sql = case_sql(engine, name);
        const std::string key = engine + "/" + name;
        std::vector<std::pair<std::string, std::vector<std::string>>> runs;
        for (const Variant &v : variants) {
          std::vector<std::string> args = {v.exe, "--env", engine};
          if (v.label == "raw") args.push_back("--raw");
          args.push_back(sql);
          runs.emplace_back(v.label, args);
        }
        if (engine == "pg" && have_psql)
          runs.emplace_back("psql", std::vector<std::string>{"psql", "-X", "-At", "-h", env("ZELQO_PG_HOST", "127.0.0.1"),
                                                             "-p", env("ZELQO_PG_PORT", "55432"), "-U",
                                                             env("ZELQO_PG_USER", "zelqo"), "-d",
                                                             env("ZELQO_PG_DATABASE", "zelqo_test"), "-c", sql});
        if (engine == "my" && have_mariadb)
          runs.emplace_back("mariadb", std::vector<std::string>{"mariadb", "--quick", "-B", "-h",
                                                                env("ZELQO_MY_HOST", "127.0.0.1"), "-P",
                                                                env("ZELQO_MY_PORT", "53306"), "-u",
                                                                env("ZELQO_MY_USER", "zelqo"),
                                                                env("ZELQO_MY_DATABASE", "zelqo_test"), "-e", sql});
        // Rotate the order each round so no variant always runs first on a warm server.
        std::rotate(runs.begin(), runs.begin() + (round % runs.size()), runs.end());
        for (const auto &[label, args] : runs) {
          Measure m;
          const bool own = label != "psql" && label != "mariadb";
          if (!spawn_measure(self, args, own, m)) {
            std::cerr << key << " " << label << ": failed\n";
            continue;
          }
          results[key][label].push_back(m);
          std::cerr << "round " << round + 1 << " " << key << " " << label << " ms=" << static_cast<long>(m.ms)
                    << " cpu_ms=" << static_cast<long>(m.cpu_ms) << "\n";
        }
      }
    }
  }
  // PostgreSQL's values are the reference for the text size of every engine's result.
  std::printf("%d rounds; each cell min/median/max; ratios are of medians to the raw read\n", rounds);
  std::printf("%-16s %-9s %-22s %-22s %-18s %6s %6s %9s %9s\n", "case", "variant", "ms", "cpu_ms", "peak_MB",
              "t/raw", "cpu/raw", "B/row", "text_B/row");
  for (const std::string &engine : engines) {
    for (const std::string &name : cases) {
      const std::string key = engine + "/" + name;
      auto &byv = results[key];
      auto med = [&](const std::string &v, double Measure::*f) {
        std::vector<double> xs;
        for (const Measure &m : byv[v]) xs.push_back(m.*f);
        return stats(xs).median;
      };
      double text_row = 0;
      for (const std::string &ref : {std::string("pg/") + name, key}) {
        auto it = results.find(ref);
        if (it != results.end() && !it->second["raw"].empty() && it->second["raw"].front().rows > 0 &&
            (ref == key ? engine != "fb" : true)) {
          const Measure &r = it->second["raw"].front();
          text_row = r.checksum / static_cast<double>(r.rows);
        }
      }
      const double raw_ms = med("raw", &Measure::ms), raw_cpu = med("raw", &Measure::cpu_ms);
      for (const auto &[label, ms] : byv) {
        std::vector<double> t, c, r;
        for (const Measure &m : ms) {
          t.push_back(m.ms);
          c.push_back(m.cpu_ms);
          r.push_back(m.rss_mb);
        }
        const Measure &first = ms.front();
        char per_row[32] = "-";
        if (first.dataset_bytes > 0 && first.rows > 0)
          std::snprintf(per_row, sizeof per_row, "%.1f", first.dataset_bytes / static_cast<double>(first.rows));
        char text[32] = "-";
        if (text_row > 0) std::snprintf(text, sizeof text, "%.1f", text_row);
        std::printf("%-16s %-9s %-22s %-22s %-18s %6.2f %6.2f %9s %9s\n", key.c_str(), label.c_str(),
                    fmt(stats(t)).c_str(), fmt(stats(c)).c_str(), fmt(stats(r)).c_str(),
                    raw_ms > 0 ? stats(t).median / raw_ms : 0.0, raw_cpu > 0 ? stats(c).median / raw_cpu : 0.0,
                    per_row, text);
      }
    }
  }
  return 0;
}

std::vector<std::string> split(const std::string &s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  dbc::Params params;
  std::string sql;
  bool raw = false, suite = false, cli = true;
  int repeat = 1, rounds = 5;
  std::vector<std::string> engines = {"pg", "my", "fb"};
  std::vector<std::string> cases;
  for (const Case &c : kCases) cases.push_back(c.name);
  std::vector<std::pair<std::string, std::string>> compare;
  std::string fb_file;
  if (argc > 3 && std::strcmp(argv[1], "--launch") == 0) return launch(std::strcmp(argv[2], "quiet") == 0, argv + 3);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--env" && i + 1 < argc) {
      params = env_params(argv[++i]);
    } else if (a == "--driver" && i + 1 < argc) {
      params.set("DriverID", argv[++i]);
    } else if (a == "--set" && i + 1 < argc) {
      const std::string kv = argv[++i];
      const auto eq = kv.find('=');
      if (eq != std::string::npos) params.set(kv.substr(0, eq), kv.substr(eq + 1));
    } else if (a == "--raw") {
      raw = true;
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (a == "--suite") {
      suite = true;
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--engines" && i + 1 < argc) {
      engines = split(argv[++i]);
    } else if (a == "--cases" && i + 1 < argc) {
      cases = split(argv[++i]);
    } else if (a == "--compare" && i + 1 < argc) {
      const std::string kv = argv[++i];
      const auto eq = kv.find('=');
      if (eq != std::string::npos) compare.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    } else if (a == "--fb-file" && i + 1 < argc) {
      fb_file = argv[++i];
    } else if (a == "--no-cli") {
      cli = false;
    } else if (a == "--help" || a == "-h") {
      std::cout << "usage: zelqo-fetch (--env pg|my|fb | --driver ID --set Name=Value...) [--raw] [--repeat N] SQL\n"
                   "       zelqo-fetch --suite [--rounds N] [--engines pg,my,fb] [--cases mixed,text50,binary]\n"
                   "                   [--compare LABEL=PATH]... [--fb-file PATH] [--no-cli]\n";
      return 0;
    } else {
      sql = a;
    }
  }
  if (suite) {
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    return run_suite(self, rounds, engines, cases, compare, fb_file, cli);
  }
  if (sql.empty() || params.value("DriverID").empty()) {
    std::cerr << "usage: zelqo-fetch (--env pg|my|fb | --driver ID --set Name=Value...) [--raw] [--repeat N] SQL\n";
    return 1;
  }
  const long base = status_kb("VmRSS:");
  try {
    for (int run = 0; run < repeat; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = cpu_ms_self();
      long long rows = 0;
      std::size_t bytes = 0;
      unsigned long long checksum = 0;
      if (raw) {
        const std::string id = params.value("DriverID");
        rows = id == "PG" ? raw_pg(params, sql, checksum)
               : id == "FB" ? raw_fb(params, sql, checksum)
                            : raw_my(params, sql, checksum);
      } else {
        dbc::Connection conn(params);
        conn.open();
        dbc::Query q(conn);
        q.set_sql(sql);
        if (q.open_or_execute()) {
          rows = q.dataset().row_count();
          bytes = q.dataset().memory_bytes();
        }
      }
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const double cpu = cpu_ms_self() - cpu_start;
      const long peak = status_kb("VmHWM:");
      std::printf("%s rows=%lld ms=%.0f cpu_ms=%.0f peak_rss_kb=%ld base_rss_kb=%ld dataset_bytes=%zu "
                  "bytes_per_row=%.1f checksum=%llu\n",
                  raw ? "raw" : "dataset", rows, ms, cpu, peak, base, bytes,
                  rows ? static_cast<double>(bytes) / static_cast<double>(rows) : 0.0, checksum);
      std::fflush(stdout);
    }
  } catch (const dbc::Error &e) {
    std::cerr << "error: " << e.message() << "\n";
    return 2;
  }
  dbc::wait_for_background_work(2000);
  return 0;
}
