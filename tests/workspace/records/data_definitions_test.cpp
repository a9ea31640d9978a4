#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include "records/app.settings.datadefinitions.h"
#include "support/full_disk.h"
#include "support/test_servers.h"

namespace {

// Builds a definition whose only set field is its name, so every other field keeps the
// constructor's defaults checked in NewDefinitionDefaults.
std::unique_ptr<TSQLTaskDataTransporterDataDefinition> Named(const QString &aName) {
  auto d = std::make_unique<TSQLTaskDataTransporterDataDefinition>();
  d->DefinitionName = aName;
  return d;
}

QByteArray ReadAll(const QString &aName) {
  QFile f(aName);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// ASSERT_TRUE inside a void helper returns only from this helper, so a file that cannot be opened
// ends the write but not the calling test.
void Write(const QString &aName, const QByteArray &aBytes) {
  QFile f(aName);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(aBytes);
}

// Keys ignore case: adding "ORDERS" after "Orders" leaves one entry, listed under the later
// spelling and holding the later object. Deleting by any spelling removes it, deleting an absent
// name does nothing, and updating a name that is not stored does not add it.
TEST(DataDefinitions, KeysIgnoreCaseAndTheLaterObjectWins) {
  TDataDefinitionSettings store;
  store.DataDefinitionAdd(Named(QStringLiteral("Orders")));
  EXPECT_TRUE(store.DataDefinitionExists(QStringLiteral("orders")));
  store.DataDefinitionAdd(Named(QStringLiteral("ORDERS")));  // the first is freed (the sanitizer watches)
  TDataDefinitionList list;
  store.DataDefinitionGetList(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, QStringLiteral("ORDERS"));
  EXPECT_EQ(store.GetDataDefinition(QStringLiteral("orders")), list[0].second);
  store.DataDefinitionDelete(QStringLiteral("Orders"));
  EXPECT_EQ(store.Count(), 0);
  store.DataDefinitionDelete(QStringLiteral("none"));
  store.DataDefinitionUpdate(Named(QStringLiteral("x")));  // not stored: nothing happens
  EXPECT_EQ(store.Count(), 0);
}

TEST(DataDefinitions, NewDefinitionDefaults) {
  TSQLTaskDataTransporterDataDefinition d;
  EXPECT_EQ(d.Separator, QChar(','));
  EXPECT_EQ(d.Delimiter, QChar('"'));
  EXPECT_EQ(d.RecordFormat, TSQLTaskDataTransporterDataDefinitionRecordFormat::ddrfCommaDoubleQuote);
  EXPECT_EQ(d.EndOfLine, TSQLTaskDataTransporterDataDefinitionEndOfLine::ddelCRLF);
  EXPECT_EQ(d.Encoding, TSQLTaskDataTransporterDataDefinitionEncoding::ddecUFT8);
}

TEST(DataDefinitions, ExactFileFormAndRoundTrip) {
  zelqo_test::TempDir dir;
  TDataDefinitionSettings store;
  store.SetFileName(QString::fromStdString(dir.file("zelqo.def")));
  auto d = Named(QStringLiteral("Ünïcode"));
  d->RecordFormat = TSQLTaskDataTransporterDataDefinitionRecordFormat::ddrfCustom;
  d->Separator = QChar('\t');
  d->Delimiter = QChar(0);
  d->EndOfLine = TSQLTaskDataTransporterDataDefinitionEndOfLine::ddelLF;
  d->Encoding = TSQLTaskDataTransporterDataDefinitionEncoding::ddecANSI;
  TFormatSettings &fs = d->FormatSettings;
  fs.CurrencyString = QStringLiteral("€");
  fs.CurrencyFormat = 3;
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = QChar('.');
  fs.TimeSeparator = QChar(':');
  fs.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  fs.TimeAMString = QString();
  fs.TimePMString = QString();
  fs.ShortTimeFormat = QStringLiteral("hh:mm");
  fs.ThousandSeparator = QChar('.');
  fs.DecimalSeparator = QChar(',');
  store.DataDefinitionAdd(std::move(d));
  store.Save();
  const QByteArray text = ReadAll(QString::fromStdString(dir.file("zelqo.def")));
  EXPECT_EQ(text,
            QByteArray("[{\"definitionname\":\"\\u00DCn\\u00EFcode\",\"recordformat\":4,\"formatsettings\":"
                       "{\"CurrencyString\":\"\\u20AC\",\"CurrencyFormat\":3,\"CurrencyDecimals\":2,"
                       "\"DateSeparator\":\".\",\"TimeSeparator\":\":\",\"ShortDateFormat\":\"dd.MM.yyyy\","
                       "\"TimeAMString\":\"\",\"TimePMString\":\"\",\"ShortTimeFormat\":\"hh:mm\","
                       "\"ThousandSeparator\":\".\",\"DecimalSeparator\":\",\"},\"separator\":\"\\t\","
                       "\"delimiter\":\"\\u0000\",\"endofline\":2,\"encoding\":2}]"));
  TDataDefinitionSettings again;
  again.SetFileName(store.FileName());
  again.Load();
  EXPECT_FALSE(again.LoadIncomplete()) << again.LoadProblems().join('\n').toStdString();
  TDataDefinitionList list;
  again.DataDefinitionGetList(list);
  ASSERT_EQ(list.size(), 1u);
  const TSQLTaskDataTransporterDataDefinition &r = *list[0].second;
  EXPECT_EQ(r.DefinitionName, QStringLiteral("Ünïcode"));
  EXPECT_EQ(r.Separator, QChar('\t'));
  EXPECT_EQ(r.Delimiter, QChar(0));
  EXPECT_EQ(r.FormatSettings.CurrencyString, QStringLiteral("€"));
  EXPECT_EQ(r.FormatSettings.DecimalSeparator, QChar(','));
  EXPECT_EQ(r.EndOfLine, TSQLTaskDataTransporterDataDefinitionEndOfLine::ddelLF);
}

TEST(DataDefinitions, ReadingKeepsDefaultsForMissingOrWrongValues) {
  zelqo_test::TempDir dir;
  const QString name = QString::fromStdString(dir.file("zelqo.def"));
  // The three bytes before the array must not stop the load. In the first object, a two-character
  // separator, an empty delimiter and a record format given as a string are each ignored, so the
  // defaults stay.
  Write(name,
        "\xEF\xBB\xBF[{\"definitionname\":\"a\",\"separator\":\";;\",\"delimiter\":\"\",\"recordformat\":\"2\"},"
        "{\"definitionname\":\"b\",\"encoding\":1},"
        "{\"definitionname\":\"B\",\"recordformat\":0,\"formatsettings\":{},\"endofline\":7,\"extra\":true}]");
  TDataDefinitionSettings store;
  store.SetFileName(name);
  store.DataDefinitionAdd(Named(QStringLiteral("old")));
  // Load replaces what the store held, so "old", added before it, is gone afterwards; "b" and "B"
  // count as one name, which leaves two definitions.
  store.Load();
  EXPECT_FALSE(store.DataDefinitionExists(QStringLiteral("old")));
  ASSERT_EQ(store.Count(), 2);
  // Reference values: a definition given no "formatsettings" takes its format settings from the
  // current locale.
  const TFormatSettings locale = TFormatSettings::FromLocale();
  const auto *a = store.GetDataDefinition(QStringLiteral("a"));
  EXPECT_EQ(a->Separator, QChar(','));
  EXPECT_EQ(a->Delimiter, QChar('"'));
  EXPECT_EQ(a->RecordFormat, TSQLTaskDataTransporterDataDefinitionRecordFormat::ddrfCommaDoubleQuote);
  EXPECT_EQ(a->FormatSettings.ShortDateFormat, locale.ShortDateFormat);  // no "formatsettings" at all
  const auto *b = store.GetDataDefinition(QStringLiteral("b"));
  EXPECT_EQ(b->DefinitionName, QStringLiteral("B"));  // the later of two names that differ in case
  // Only the later "B" object is kept: its record format 0 reads as ddrfFixedLength, and its empty
  // "formatsettings" object leaves ShortDateFormat empty while DecimalSeparator still equals the
  // locale's.
  EXPECT_EQ(b->RecordFormat, TSQLTaskDataTransporterDataDefinitionRecordFormat::ddrfFixedLength);
  EXPECT_TRUE(b->FormatSettings.ShortDateFormat.isEmpty());
  EXPECT_EQ(b->FormatSettings.DecimalSeparator, locale.DecimalSeparator);
  EXPECT_EQ(b->EndOfLine, TSQLTaskDataTransporterDataDefinitionEndOfLine::ddelCRLF);  // 7 is no value
  EXPECT_EQ(b->Encoding, TSQLTaskDataTransporterDataDefinitionEncoding::ddecUFT8);    // the first b is gone
}

TEST(DataDefinitions, BadFilesMissingFilesAndEmptySaves) {
  zelqo_test::TempDir dir;
  const QString name = QString::fromStdString(dir.file("zelqo.def"));
  TDataDefinitionSettings store;
  store.SetFileName(name);
  store.DataDefinitionAdd(Named(QStringLiteral("kept")));
  store.Load();  // no file: nothing changes
  EXPECT_EQ(store.Count(), 1);
  // Each text is either well-formed JSON of the wrong shape or not JSON at all; Load throws and
  // leaves the store empty, even of the "kept" definition added again before each try.
  for (const char *bad : {"{\"a\":1}", "[1]", "not json"}) {
    Write(name, bad);
    store.DataDefinitionAdd(Named(QStringLiteral("kept")));
    EXPECT_THROW(store.Load(), std::runtime_error) << bad;
    EXPECT_EQ(store.Count(), 0);
  }
  // Saving an empty store writes an empty list, so a deleted last definition stays deleted.
  store.Save();
  EXPECT_EQ(ReadAll(name), QByteArray("[]"));
  // A path under folders that do not exist cannot be opened for writing, so Save throws rather
  // than failing quietly.
  TDataDefinitionSettings unwritable;
  unwritable.SetFileName(QString::fromStdString(dir.file("no/such/dir/x.def")));
  EXPECT_THROW(unwritable.Save(), std::runtime_error);
}

// A file the start cannot take, or takes only in part, is kept as it stands by the
// next save (as "<file>.bak"), which then writes what the store holds; each value left
// out is named where it stands. Only the first save keeps a copy.
TEST(DataDefinitions, AFileNotTakenWholeIsKeptByTheNextSave) {
  zelqo_test::TempDir dir;
  const QString name = QString::fromStdString(dir.file("zelqo-explorer.def"));
  // Path of the copy that Save makes of a file not taken whole; it is removed before each case, so
  // each case proves its own copy.
  const QString bak = name + ".bak";
  // Each case pairs a file's text with the problems Load must report, joined by newlines.
  // Definitions are numbered from 1 and keys are named as written, so inside "formatsettings" the
  // lowercase "decimalseparator" is unknown.
  const struct {
    QByteArray text;
    const char *problem;  // empty when the load raises
  } cases[] = {
      {"[{\"definitionname\":\"a\"},", ""},
      {"{\"definitionname\":\"a\"}", ""},
      {"[{\"definitionname\":\"a\"},2]", ""},
      {R"([{"definitionname":"a","seperator":";"}])", R"(definition 1: key "seperator" is not known)"},
      {R"([{"definitionname":"a"},{"definitionname":"b","separator":";;"}])",
       R"(definition 2: key "separator" has a value that cannot be taken)"},
      {R"([{"definitionname":"a","endofline":7}])", R"(definition 1: key "endofline" has a value that cannot be taken)"},
      {R"([{"definitionname":"a","formatsettings":"dd.MM.yyyy"}])",
       R"(definition 1: key "formatsettings" has a value that cannot be taken)"},
      {R"([{"definitionname":"a","formatsettings":{"DecimalSeparator":",,","decimalseparator":","}}])",
       "definition 1, format settings: key \"DecimalSeparator\" has a value that cannot be taken\n"
       "definition 1, format settings: key \"decimalseparator\" is not known"},
      {R"([{"definitionname":"Orders"},{"definitionname":"ORDERS"}])",
       R"(definition 1: name "Orders" is given again by definition 2, which replaces it)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QFile::remove(bak);
    Write(name, c.text);
    TDataDefinitionSettings store;
    store.SetFileName(name);
    // A non-empty problem text means Load returns after taking what it could; an empty one means
    // Load throws. Either way the load is marked incomplete.
    if (*c.problem)
      store.Load();
    else
      EXPECT_THROW(store.Load(), std::runtime_error);
    EXPECT_TRUE(store.LoadIncomplete());
    EXPECT_EQ(store.LoadProblems().join('\n'), QString::fromUtf8(c.problem));
    // Saving after an add keeps the untouched text as the copy, writes the store's contents over
    // the file and clears the incomplete mark; a second save, with the mark gone, makes no new
    // copy.
    store.DataDefinitionAdd(Named(QStringLiteral("added")));
    store.Save();
    EXPECT_EQ(ReadAll(bak), c.text);
    EXPECT_TRUE(ReadAll(name).contains("\"definitionname\":\"added\""));
    EXPECT_FALSE(store.LoadIncomplete());
    QFile::remove(bak);
    store.Save();
    EXPECT_FALSE(QFile::exists(bak));
  }

  // When no copy can be made, nothing is written over the file.
  const QByteArray original = "[{\"definitionname\":\"a\",\"encoding\":\"UTF8\"}]";
  // A text value for "encoding" makes this load incomplete, so the next Save must first make a
  // copy.
  Write(name, original);
  TDataDefinitionSettings store;
  store.SetFileName(name);
  store.Load();
  // A directory at the copy's path makes the copy fail.
  ASSERT_TRUE(QDir().mkdir(bak));
  try {
    store.Save();
    ADD_FAILURE() << "saved without a copy";
  } catch (const std::runtime_error &e) {
    // The message starts with the file's own path; what follows it is not pinned.
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Cannot keep a copy of the data definitions " + name)) << e.what();
  }
  EXPECT_EQ(ReadAll(name), original);
  EXPECT_TRUE(store.LoadIncomplete());
}

// A save on a full disk raises with the system's reason and leaves the file as it was
// and the store as it is; with room again the same store is saved.
TEST(DataDefinitions, ASaveOnAFullDiskLeavesTheFileAndTheStore) {
  // Repeats for every way the support code can fill a disk; each pass saves once while there is
  // room, so an old file exists to compare against.
  for (const auto kind : zelqo_test::FullDisk::Kinds()) {
    zelqo_test::FullDisk disk(kind);
    SCOPED_TRACE(disk.name());
    const QString name = QString::fromStdString(disk.file("zelqo-explorer.def"));
    TDataDefinitionSettings store;
    store.SetFileName(name);
    store.DataDefinitionAdd(Named(QStringLiteral("Orders")));
    store.Save();
    const QByteArray old = ReadAll(name);
    store.DataDefinitionAdd(Named(QStringLiteral("Customers")));
    ASSERT_TRUE(disk.Fill()) << disk.error();
    QString error;
    try {
      // If Save does not throw, error stays empty and the comparison below fails.
      store.Save();
    } catch (const std::runtime_error &e) {
      error = QString::fromUtf8(e.what());
    }
    // Room is freed before the checks, so reading the file and the later Save run on a disk with
    // space.
    disk.Free();
    EXPECT_EQ(error, QStringLiteral("Cannot write %1: %2").arg(name, QString::fromStdString(disk.reason())));
    EXPECT_EQ(ReadAll(name), old);
    // The store still holds both definitions after the failed write, and the next Save writes them
    // both.
    EXPECT_EQ(store.Count(), 2);
    store.Save();
    TDataDefinitionSettings again;
    again.SetFileName(name);
    again.Load();
    EXPECT_TRUE(again.DataDefinitionExists(QStringLiteral("customers")));
    EXPECT_EQ(again.Count(), 2);
  }
}

}  // namespace
