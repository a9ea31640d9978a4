// The table script on material nobody here wrote: the CREATE TABLE statements of
// MariaDB's own test suite (Debian's mariadb-test-data, under /usr/share/mysql/mysql-test).
// Each statement is run under a name of its own in the test database, its table
// scripted through the catalog as the explorer scripts it, dropped, made again from the
// script, and SHOW CREATE TABLE compared before and after. A difference is put down to
// what a table script leaves out (table options, comments, partitioning, checks, foreign
// keys, how an index is stored) when the two texts agree once that is taken out of both;
// any other is printed.
//
//   zelqo-table-roundtrip [--every=N] [--folder=PATH] [--verbose]
//
// --every takes one statement in N of those outside the versioning and period suites,
// which are all taken. The server comes from ZELQO_MY_* as the tests' does.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "connection/rdbms.connection.fireDac.h"
#include "dbclient/dbc.connection.h"
#include "sqlgen/rdbms.ScriptGenerator.h"

namespace {

std::string Env(const char *aName, const char *aFallback) {
  const char *value = std::getenv(aName);
  return value && *value ? value : aFallback;
}

// The statements of one .test file that make a table, up to the first change of
// delimiter; those that use the test language's variables are left out.
QStringList CreateTables(const QString &aFile) {
  QFile file(aFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList statements;
  QString current;
  for (const QString &raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1String("delimiter"), Qt::CaseInsensitive) ||
        line.startsWith(QLatin1String("--delimiter")))
      break;
    if (current.isEmpty() && (line.isEmpty() || line.startsWith(u'#') || line.startsWith(QLatin1String("--"))))
      continue;
    current += raw + u'\n';
    if (!line.endsWith(u';')) continue;
    const QString statement = current.trimmed().chopped(1);
    current.clear();
    if (statement.startsWith(QLatin1String("create table"), Qt::CaseInsensitive) && !statement.contains(u'$'))
      statements.append(statement);
  }
  return statements;
}

// The statement with its table renamed; empty when its name is qualified or unread.
QString Renamed(const QString &aStatement, const QString &aName) {
  static const QRegularExpression head(
      QStringLiteral("^create\\s+table\\s+(if\\s+not\\s+exists\\s+)?(`[^`]+`|[A-Za-z0-9_$]+)(\\s*\\.)?"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = head.match(aStatement);
  if (!match.hasMatch() || !match.captured(3).isEmpty()) return {};
  return QStringLiteral("create table ") + aName + aStatement.mid(match.capturedEnd(2));
}

struct Session {
  TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database database;
  std::unique_ptr<TrdbmsConnectionFireDac> connection;

  dbc::Connection &Client() const { return *connection->GetConnection(); }
  void Exec(const QString &aSql) const {
    dbc::Query q(Client());
    q.set_sql(aSql.toStdString());
    q.execute();
  }
  QString ShowCreate(const QString &aTable) const {
    static const QRegularExpression next(QStringLiteral(" AUTO_INCREMENT=[0-9]+"));
    dbc::Query q(Client());
    q.set_sql("show create table `" + aTable.toStdString() + "`");
    q.open();
    return QString::fromStdString(q.dataset().as_string(0, 1)).remove(next);
  }
};

// What a table script leaves out, each kind with what it matches in a SHOW CREATE TABLE
// text. System versioning stands among the table options but is the table's kind,
// which the script keeps.
struct OutOfScope {
  const char *kind;
  QRegularExpression pattern;
};
const OutOfScope kOutOfScope[] = {
    {"partitioning", QRegularExpression(QStringLiteral("\\n ?(/\\*!50100 )?(PARTITION|SUBPARTITION) BY[\\s\\S]*$"))},
    {"table options", QRegularExpression(QStringLiteral("\\n\\)[^\\n]*$"))},
    {"checks", QRegularExpression(QStringLiteral(",?\\n  CONSTRAINT [^\\n]* CHECK [^\\n]*"))},
    {"checks", QRegularExpression(QStringLiteral(" CHECK \\(.*\\)(?=,?$)"), QRegularExpression::MultilineOption)},
    {"foreign keys", QRegularExpression(QStringLiteral(",?\\n  CONSTRAINT [^\\n]* FOREIGN KEY [^\\n]*"))},
    {"comments", QRegularExpression(QStringLiteral(" COMMENT '(''|[^'])*'"))},
    // How a key is stored (the engine's choice of structure, its block size), after its
    // column list; InnoDB takes the words and keeps every index a B-tree.
    {"index storage",
     QRegularExpression(QStringLiteral("^  (?:[A-Z]+ )?KEY [^\\n]*?\\)\\K(?: USING (?:BTREE|HASH|RTREE)| KEY_BLOCK_SIZE=[0-9]+)+"),
                        QRegularExpression::MultilineOption)},
};

// The text without any of it, and with its keys in name order: the order SHOW CREATE
// TABLE lists keys in is the order they were made in, which tells nothing of the table.
QString WithoutOutOfScope(QString aText) {
  const bool versioned = aText.contains(QLatin1String(" WITH SYSTEM VERSIONING"));
  for (const OutOfScope &rule : kOutOfScope) aText.remove(rule.pattern);
  QStringList lines = aText.split(u'\n'), keys;
  for (QString &line : lines) {
    if (line.endsWith(u',')) line.chop(1);
    if (line.contains(QLatin1String("KEY `"))) keys.append(line);
  }
  lines.removeIf([](const QString &aLine) { return aLine.contains(QLatin1String("KEY `")); });
  keys.sort();
  lines += keys;
  if (versioned) lines.append(QStringLiteral(") WITH SYSTEM VERSIONING"));
  return lines.join(u'\n');
}

// The words SHOW CREATE TABLE would write after a column of the table's own default
// character set and collation, which it leaves out; empty when it names no default.
QString DefaultCharacterSetWords(const QString &aShowCreate) {
  static const QRegularExpression tableDefault(QStringLiteral("\\n\\)[^\\n]* CHARSET=(\\w+) COLLATE=(\\w+)"));
  const QRegularExpressionMatch found = tableDefault.match(aShowCreate);
  return found.hasMatch() ? QStringLiteral(" CHARACTER SET %1 COLLATE %2").arg(found.captured(1), found.captured(2))
                          : QString();
}

// The rebuilt table takes the database's default character set (the table's is a table
// option), so a column may name its character set and collation on one side and not on
// the other and still be the same: each line of aAfter that differs from aBefore's only
// so is taken as aBefore's. aBeforeDefault and aAfterDefault: DefaultCharacterSetWords.
QString WithTableCharacterSet(const QString &aBefore, const QString &aAfter, const QString &aBeforeDefault,
                              const QString &aAfterDefault) {
  const QStringList before = aBefore.split(u'\n');
  QStringList after = aAfter.split(u'\n');
  if (before.size() != after.size() || aBeforeDefault.isEmpty() || aAfterDefault.isEmpty()) return aAfter;
  for (qsizetype i = 0; i < before.size(); ++i)
    if (QString(before[i]).remove(aAfterDefault) == after[i] || QString(after[i]).remove(aBeforeDefault) == before[i])
      after[i] = before[i];
  return after.join(u'\n');
}

// The kinds whose text differs between two SHOW CREATE TABLE texts.
QStringList OutOfScopeDifferences(const QString &aBefore, const QString &aAfter) {
  QStringList kinds;
  for (const OutOfScope &rule : kOutOfScope) {
    QStringList found[2];
    for (int i = 0; i < 2; ++i)
      for (auto it = rule.pattern.globalMatch(i == 0 ? aBefore : aAfter); it.hasNext();)
        found[i].append(it.next().captured());
    if (found[0] != found[1]) kinds.append(QString::fromLatin1(rule.kind));
  }
  return kinds;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  int every = 25;
  bool verbose = false;
  QString folder = QStringLiteral("/usr/share/mysql/mysql-test");
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--every=", 8) == 0) every = std::max(1, std::atoi(argv[i] + 8));
    else if (std::strncmp(argv[i], "--folder=", 9) == 0) folder = QString::fromLocal8Bit(argv[i] + 9);
    else if (std::strcmp(argv[i], "--verbose") == 0) verbose = true;
  }
  QStringList sample;
  int seen = 0;
  QDirIterator files(folder, {QStringLiteral("*.test")}, QDir::Files, QDirIterator::Subdirectories);
  QStringList paths;
  while (files.hasNext()) paths.append(files.next());
  paths.sort();
  for (const QString &path : paths) {
    const bool wanted = path.contains(QLatin1String("/suite/versioning/")) || path.contains(QLatin1String("/suite/period/"));
    for (const QString &statement : CreateTables(path))
      if (wanted || seen++ % every == 0) sample.append(statement);
  }
  sample.removeDuplicates();
  if (sample.isEmpty()) {
    std::cerr << "no CREATE TABLE statements under " << folder.toStdString() << " (mariadb-test-data)\n";
    return 2;
  }

  Session s;
  s.database.EngineType = TrdbmsEngineType::etFireDAC;
  s.database.DriverID = QStringLiteral("MySQL");
  s.server.Address = QString::fromStdString(Env("ZELQO_MY_HOST", "127.0.0.1"));
  s.database.Port = static_cast<std::uint16_t>(std::atoi(Env("ZELQO_MY_PORT", "53306").c_str()));
  s.database.Name = QString::fromStdString(Env("ZELQO_MY_DATABASE", "zelqo_test"));
  s.database.Username = QString::fromStdString(Env("ZELQO_MY_USER", "zelqo"));
  s.database.Password = QString::fromStdString(Env("ZELQO_MY_PASSWORD", "zelqo-test-pw"));
  s.connection = std::make_unique<TrdbmsConnectionFireDac>(s.server, &s.database);
  QString error;
  if (!s.connection->Connect(s.server, &s.database, error)) {
    std::cerr << error.toStdString() << "\n";
    return 2;
  }

  using P = TrdbmsCreateTablePart;
  int notMade = 0, tried = 0, equal = 0, explained = 0, failed = 0, other = 0;
  std::map<QString, int> kinds;
  // Of the tables tried, those that hold each of these, and of them those that came back
  // equal or different only in what the script leaves out.
  const char *const features[] = {"WITH SYSTEM VERSIONING", "WITHOUT OVERLAPS", "INVISIBLE", "zerofill", " bit(",
                                  "nextval(", "lastval(", "ON UPDATE", "` DESC", " IGNORED"};
  std::map<std::string, std::pair<int, int>> featureCounts;
  const QString name = QStringLiteral("zq_roundtrip_%1").arg(QCoreApplication::applicationPid());
  for (const QString &statement : sample) {
    const QString create = Renamed(statement, name);
    QString before;
    try {
      s.Exec(QStringLiteral("drop table if exists ") + name);
      if (create.isEmpty()) throw dbc::Exception("qualified name");
      s.Exec(create);
      before = s.ShowCreate(name);
    } catch (const std::exception &) {
      ++notMade;  // needs another table, a plugin, a setting, or fails on purpose
      continue;
    }
    ++tried;
    for (const char *feature : features)
      if (before.contains(QLatin1String(feature))) ++featureCounts[feature].first;
    const auto kept = [&] {
      for (const char *feature : features)
        if (before.contains(QLatin1String(feature))) ++featureCounts[feature].second;
    };
    QString after, script;
    try {
      TScriptTableGenerateOptions options;
      options.Connection = s.connection->Clone();
      options.NamingConvention = TrdbmsNamingConvention::ncTableName;
      options.CreateParts = {P::tpDropTable, P::tpCreateTable, P::tpCreatePrimaryKey, P::tpCreateIndexes};
      script = GenerateTableScript(options, {name});
      for (QString part : script.split(QStringLiteral(";\r\n"), Qt::SkipEmptyParts)) {
        QStringList lines = part.split(QStringLiteral("\r\n"));
        lines.removeIf([](const QString &aLine) { return aLine.startsWith(QLatin1String("/*")); });
        part = lines.join(QStringLiteral("\r\n")).trimmed();
        if (!part.isEmpty()) s.Exec(part);
      }
      after = s.ShowCreate(name);
    } catch (const std::exception &e) {
      ++failed;
      std::cout << "SCRIPT FAILED: " << e.what() << "\n" << statement.toStdString() << "\n--\n"
                << script.toStdString() << "\n==\n";
      continue;
    }
    if (after == before) {
      ++equal;
      kept();
      continue;
    }
    const QString beforeInScope = WithoutOutOfScope(before), afterInScope = WithoutOutOfScope(after);
    if (beforeInScope == WithTableCharacterSet(beforeInScope, afterInScope, DefaultCharacterSetWords(before),
                                               DefaultCharacterSetWords(after))) {
      QStringList what = OutOfScopeDifferences(before, after);
      if (beforeInScope != afterInScope) what.append(QStringLiteral("the table's character set"));
      // The keys in the order listed, what the script leaves out of them taken out.
      const auto keys = [](QString aText) {
        for (const OutOfScope &rule : kOutOfScope) aText.remove(rule.pattern);
        QStringList lines = aText.split(u'\n').filter(QStringLiteral("KEY `"));
        for (QString &line : lines)
          if (line.endsWith(u',')) line.chop(1);
        return lines;
      };
      if (keys(before) != keys(after)) what.append(QStringLiteral("key order"));
      ++explained;
      kept();
      for (const QString &kind : what) ++kinds[kind];
      if (verbose) std::cout << "OUT (" << what.join(", ").toStdString() << "):\n" << before.toStdString() << "\n--\n"
                             << after.toStdString() << "\n==\n";
      continue;
    }
    ++other;
    std::cout << "DIFFERENT:\n" << statement.toStdString() << "\n--\n" << before.toStdString() << "\n--\n"
              << after.toStdString() << "\n==\n";
  }
  try {
    s.Exec(QStringLiteral("drop table if exists ") + name);
  } catch (const std::exception &) {
    // a table the engine cannot open is left for the next run's drop
  }
  std::cout << "statements " << sample.size() << ", not made " << notMade << ", tried " << tried << ": equal "
            << equal << ", different only in what a table script leaves out " << explained
            << ", script failed " << failed << ", other differences " << other << "\n";
  for (const auto &[kind, count] : kinds) std::cout << "  " << kind.toStdString() << ": " << count << "\n";
  std::cout << "tables holding (tried, kept):\n";
  for (const auto &[feature, counts] : featureCounts)
    std::cout << "  " << feature << ": " << counts.first << ", " << counts.second << "\n";
  return other + failed == 0 ? 0 : 1;
}
