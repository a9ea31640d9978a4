/*
 * Drives the data-definition editor against a TDataDefinitionSettings store tied to a file in a
 * temporary folder. The fixture answers every message box with Yes, and InputAnswers scripts the
 * reply to the name prompt. Selecting an entry in the name combo binds a definition into the
 * editors. Clear and Save write the editors back and disable them, but only Save writes the file.
 * Further tests read a saved definition back to shape a CSV export, save onto a full disk, and
 * open the editor from the object browser's tools button.
 */
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "browser/frame.objectbrowser.h"
#include "dbclient/dbc.dataset.h"
#include "dialogs/frm.datadefinition.h"
#include "dialogs/frm.inputquery.h"
#include "dialogs/frm.modal.h"
#include "records/app.settings.datadefinitions.h"
#include "support/full_disk.h"
#include "support/test_servers.h"
#include "transporter/SQL.Tasks.DataTransporter.h"
#include "workspace/workspace_test_support.h"

namespace {

using DD = TSQLTaskDataTransporterDataDefinition;

// Answers the "New" box with a fixed name (or cancels it).
class InputAnswers {
 public:
  // Installs a runner that logs "caption|prompt" for each prompt, writes answer into the value and
  // returns ok, so ok false acts as Cancel.
  explicit InputAnswers(QString aAnswer, bool aOk = true) : answer(std::move(aAnswer)), ok(aOk) {
    previous_ = SetInputQueryRunner([this](const QString &aCaption, const QString &aPrompt, QString &aValue) {
      asked << aCaption + "|" + aPrompt;
      aValue = answer;
      return ok;
    });
  }
  // Restores the runner saved at construction, so an InputAnswers scope changes only the prompts
  // made inside it.
  ~InputAnswers() { SetInputQueryRunner(std::move(previous_)); }
  QString answer;
  bool ok;
  QStringList asked;

 private:
  TInputQueryRunner previous_;
};

class DataDefinitionEditor : public ::testing::Test {
 protected:
  // The file does not exist yet, so tests can check whether anything wrote it.
  DataDefinitionEditor() { store.SetFileName(file); }

  std::unique_ptr<TfrmDataDefinition> Open() { return std::make_unique<TfrmDataDefinition>(store, nullptr); }
  void Add(const QString &aName) {
    auto d = std::make_unique<DD>();
    d->DefinitionName = aName;
    store.DataDefinitionAdd(std::move(d));
  }
  // The store is looked up by lower-case name, so "Orders" is found as "orders".
  DD &Stored(const QString &aName) { return *store.GetDataDefinition(aName.toLower()); }
  QStringList Names(const TfrmDataDefinition &f) {
    QStringList out;
    for (int i = 0; i < f.edtDataDefinitionName->count(); ++i) out << f.edtDataDefinitionName->itemText(i);
    return out;
  }
  // These two editors stand for all of them: they are enabled only while a definition is bound.
  static bool EditorsEnabled(const TfrmDataDefinition &f) {
    return f.edtRecordFormatList->isEnabled() && f.edtDecimalSeparator->isEnabled();
  }

  zelqo_test::TempDir dir;
  const QString file = QString::fromStdString(dir.file("zelqo-explorer.def"));
  TDataDefinitionSettings store;
  // Every box answers Yes unless a test changes boxes.answer, and texts collects each message
  // shown.
  workspace_test::MessageBoxes boxes{mrYes};
};

TEST_F(DataDefinitionEditor, OpensWithFilledListsAndDisabledEditors) {
  Add("Orders");
  auto f = Open();
  EXPECT_EQ(f->windowTitle(), "Data definition");
  EXPECT_EQ(Names(*f), QStringList{"Orders"});
  // The list is filled but nothing is selected, so no definition is bound yet.
  EXPECT_EQ(f->edtDataDefinitionName->currentIndex(), -1);
  EXPECT_EQ(f->edtRecordFormatList->count(), 5);
  EXPECT_EQ(f->edtSeparatorList->itemData(2).toInt(), 9);
  EXPECT_EQ(f->edtEncodingList->count(), 2);  // UTF-8 with a byte-order mark is not offered
  EXPECT_EQ(f->edtCurrencyFormat->itemText(3), "0.00 $");
  EXPECT_FALSE(EditorsEnabled(*f));
  EXPECT_EQ(f->edtDateSeparator->maxLength(), 1);

  // A fresh definition shows the comma and double-quote defaults once bound.
  f->edtDataDefinitionName->setCurrentIndex(0);  // selecting binds
  EXPECT_TRUE(EditorsEnabled(*f));
  EXPECT_EQ(f->edtSeparatorList->currentText(), "Comma");
  EXPECT_EQ(f->edtDelimiterList->currentText(), "Double quote");
}

TEST_F(DataDefinitionEditor, NewAddsOnceIgnoringCase) {
  auto f = Open();
  {
    InputAnswers input("Orders");
    f->btnDataDefinitionNew->click();
    // The name is asked for once, with caption "New data definition" and prompt "Name".
    EXPECT_EQ(input.asked, QStringList{"New data definition|Name"});
  }
  EXPECT_EQ(Names(*f), QStringList{"Orders"});
  EXPECT_EQ(f->edtDataDefinitionName->currentText(), "Orders");
  EXPECT_TRUE(EditorsEnabled(*f));
  EXPECT_EQ(store.Count(), 1);
  // This pointer is kept to prove below that the duplicate attempt did not replace the stored
  // object.
  DD *first = f->SelectedDefinition();

  {
    InputAnswers input("ORDERS");
    // Names compare ignoring case, so "ORDERS" is refused with a message and the list and count
    // stay as they were.
    f->NewDefinition();
  }
  EXPECT_EQ(boxes.texts, QStringList{"Data definition \"ORDERS\" already exists"});
  EXPECT_EQ(Names(*f), QStringList{"Orders"});
  EXPECT_EQ(store.Count(), 1);
  EXPECT_EQ(store.GetDataDefinition("orders"), first);  // the first object is still the stored one

  {
    InputAnswers input("Other", false);  // cancelled
    f->NewDefinition();
  }
  EXPECT_EQ(store.Count(), 1);
  // Destroying the editor without Save leaves the definition in the store but never creates the
  // file.
  f.reset();  // closed without "Save": in memory, not in the file
  EXPECT_EQ(store.Count(), 1);
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(DataDefinitionEditor, RecordFormatPresetsSeparatorAndDelimiter) {
  Add("x");
  auto f = Open();
  f->edtDataDefinitionName->setCurrentIndex(0);
  const struct {
    int format;
    const char *separator, *delimiter;
  } cases[] = {
      {1, "Comma", "Double quote"},  {2, "Semicolon", "Double quote"}, {3, "Tab", "Double quote"},
      {4, "Pipe", "Single quotes"},  // custom keeps what was chosen
      {0, "Pipe", "Single quotes"},  // fixed length too
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    // Formats 4 and 0 keep the current choice, so one is set first; for 1 to 3 the preset
    // overwrites what the previous row left.
    if (c.format >= 4 || c.format == 0) {
      f->edtSeparatorList->setCurrentIndex(f->edtSeparatorList->findText("Pipe"));
      f->edtDelimiterList->setCurrentIndex(f->edtDelimiterList->findText("Single quotes"));
    }
    f->edtRecordFormatList->setCurrentIndex(f->edtRecordFormatList->findData(c.format));
    EXPECT_EQ(f->edtSeparatorList->currentText(), c.separator);
    EXPECT_EQ(f->edtDelimiterList->currentText(), c.delimiter);
  }
}

TEST_F(DataDefinitionEditor, BindShowsTheDefinitionsOwnSeparatorsOverThePreset) {
  Add("x");
  DD &d = Stored("x");
  // These fields are set on the stored object, not through the editor, to show that binding reads
  // the definition's own Separator rather than the one its record format would preset.
  d.RecordFormat = TSQLTaskDataTransporterDataDefinitionRecordFormat::ddrfCommaDoubleQuote;
  d.Separator = QChar('|');  // as a hand-edited file may hold
  d.Encoding = TSQLTaskDataTransporterDataDefinitionEncoding::ddecUTF8bom;
  d.FormatSettings.DateSeparator = QChar('-');
  auto f = Open();
  f->edtDataDefinitionName->setCurrentIndex(0);
  EXPECT_EQ(f->edtSeparatorList->currentText(), "Pipe");
  // The with-BOM encoding is missing from the two-item list, so the encoding combo stays at -1.
  EXPECT_EQ(f->edtEncodingList->currentIndex(), -1);  // not in the list: nothing selected
  EXPECT_EQ(f->edtDateSeparator->text(), "-");

  // Unbind keeps an encoding the list cannot show, and a cleared one-character editor
  // stores code 0, also in the file.
  f->edtDateSeparator->clear();
  f->edtCurrencyDecimals->setText("4");
  f->btnDataDefinitionSave->click();
  EXPECT_FALSE(EditorsEnabled(*f));
  EXPECT_EQ(d.Encoding, TSQLTaskDataTransporterDataDefinitionEncoding::ddecUTF8bom);
  EXPECT_EQ(d.FormatSettings.DateSeparator, QChar(0));
  EXPECT_EQ(d.FormatSettings.CurrencyDecimals, 4);
  EXPECT_EQ(d.Separator, QChar('|'));
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  EXPECT_TRUE(text.contains(R"("DateSeparator":"\u0000")")) << text.toStdString();
  EXPECT_TRUE(text.contains(R"("encoding":1)")) << text.toStdString();
}

TEST_F(DataDefinitionEditor, ClearAppliesWithoutWritingAndDeleteAsks) {
  Add("a");
  Add("b");
  auto f = Open();
  f->edtDataDefinitionName->setCurrentIndex(f->edtDataDefinitionName->findText("a"));
  f->edtTimeAMString->setText("vorm.");
  // Clear writes "vorm." back into "a" and unbinds, yet creates no file.
  f->btnDataDefinitionClear->click();
  EXPECT_EQ(Stored("a").FormatSettings.TimeAMString, "vorm.");
  EXPECT_EQ(f->edtDataDefinitionName->currentIndex(), -1);
  EXPECT_EQ(f->edtTimeAMString->text(), "vorm.");  // the texts stay, disabled
  EXPECT_FALSE(EditorsEnabled(*f));
  EXPECT_FALSE(QFile::exists(file));

  // With nothing selected, Delete shows no box and removes nothing.
  f->btnDataDefinitionDelete->click();  // nothing selected: nothing asked, nothing removed
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_EQ(store.Count(), 2);

  f->edtDataDefinitionName->setCurrentIndex(f->edtDataDefinitionName->findText("a"));
  // Answering No keeps "a", but the confirmation text is still recorded.
  boxes.answer = mrNo;
  f->btnDataDefinitionDelete->click();
  EXPECT_EQ(boxes.texts, QStringList{"Delete data definition \"a\""});
  EXPECT_EQ(store.Count(), 2);

  boxes.answer = mrYes;
  // After Yes the list drops "a", selects nothing and empties the editors; the file is still not
  // written, since only Save writes it.
  f->btnDataDefinitionDelete->click();
  EXPECT_FALSE(store.DataDefinitionExists("a"));
  EXPECT_EQ(Names(*f), QStringList{"b"});
  EXPECT_EQ(f->edtDataDefinitionName->currentIndex(), -1);  // the neighbour is not bound
  EXPECT_FALSE(EditorsEnabled(*f));
  EXPECT_TRUE(f->edtTimeAMString->text().isEmpty());
  EXPECT_FALSE(QFile::exists(file));
}

// A definition made in the editor and saved shapes a CSV export of the transfer engine.
TEST_F(DataDefinitionEditor, SavedDefinitionShapesACsvExport) {
  {
    // The editor is destroyed when this block ends, so the reread below sees only what Save wrote.
    auto f = Open();
    InputAnswers input("Pipes");
    f->NewDefinition();
    f->edtRecordFormatList->setCurrentIndex(f->edtRecordFormatList->findText("Custom"));
    f->edtSeparatorList->setCurrentIndex(f->edtSeparatorList->findText("Pipe"));
    f->edtDelimiterList->setCurrentIndex(f->edtDelimiterList->findText("Single quotes"));
    f->edtEndOfLineList->setCurrentIndex(f->edtEndOfLineList->findText("LF"));
    f->btnDataDefinitionSave->click();
  }
  TDataDefinitionSettings reread;  // what the next start of the program sees
  reread.SetFileName(file);
  reread.Load();
  const DD *definition = reread.GetDataDefinition("pipes");
  ASSERT_NE(definition, nullptr);

  auto source = std::make_unique<TSQLTaskDataTransporterParameters>();
  source->TransporterType = TSQLTaskDataTransporterType::ttDataset;
  source->Dataset = std::make_unique<dbc::Dataset>(
      std::vector<dbc::FieldDef>{{"id", dbc::FieldType::ftInteger, 0, 0, 0, false, ""}, {"name", dbc::FieldType::ftString, 0, 0, 0, false, ""}});
  // The rows exercise quoting: "it's" holds the single-quote delimiter and "a|b" holds the pipe
  // separator.
  for (auto [id, name] : {std::pair{1, "it's"}, {2, "a|b"}}) {
    source->Dataset->append_int(0, id);
    source->Dataset->append_text(1, name);
    source->Dataset->commit_row();
  }
  auto target = std::make_unique<TSQLTaskDataTransporterParameters>();
  target->TransporterType = TSQLTaskDataTransporterType::ttFile;
  target->Format = TSQLTaskDataTransporterFormat::tfFileCSV;
  target->Filename = QString::fromStdString(dir.file("out.csv"));
  // The target keeps a plain pointer into reread, which lives until the test ends.
  target->DataDefinition = definition;
  TSQLTaskDataTransporterResponse response;
  response.Request = std::make_unique<TSQLTaskDataTransporterRequest>();
  response.Request->Source = std::move(source);
  response.Request->Target = std::move(target);
  TSQLTaskDataTransporter engine;
  engine.Execute(*response.Request, response);
  ASSERT_TRUE(response.Success) << response.ErrMsg.toStdString();

  QFile out(QString::fromStdString(dir.file("out.csv")));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // The header is unquoted and integers are bare. Text is in single quotes with an inner quote
  // doubled ("it''s"), and each line ends with a lone LF.
  EXPECT_EQ(out.readAll().toStdString(), "id|name\n1|'it''s'\n2|'a|b'\n");
}

// "Save" on a full disk: the user reads why, the file keeps what it held, and the
// definition stays open with what was typed, to be saved once there is room again.
TEST_F(DataDefinitionEditor, ASaveOnAFullDiskSaysWhyAndKeepsTheDefinitionOpen) {
  // Runs once per full-disk kind, each with its own file saved before the disk fills, so old holds
  // the good contents.
  for (const auto kind : zelqo_test::FullDisk::Kinds()) {
    zelqo_test::FullDisk disk(kind);
    SCOPED_TRACE(disk.name());
    const QString onDisk = QString::fromStdString(disk.file("zelqo-explorer.def"));
    TDataDefinitionSettings definitions;
    definitions.SetFileName(onDisk);
    auto orders = std::make_unique<DD>();
    orders->DefinitionName = "Orders";
    definitions.DataDefinitionAdd(std::move(orders));
    definitions.Save();
    const auto read = [&] {
      QFile f(onDisk);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray old = read();

    TfrmDataDefinition f(definitions, nullptr);
    {
      InputAnswers input("Pipes");
      f.NewDefinition();
    }
    f.edtSeparatorList->setCurrentIndex(f.edtSeparatorList->findText("Pipe"));
    f.edtTimeAMString->setText("vorm.");
    // Cleared so the check below sees only the save error.
    boxes.texts.clear();
    ASSERT_TRUE(disk.Fill()) << disk.error();
    f.btnDataDefinitionSave->click();
    // Room is freed before the checks so the file read and the retry below can succeed.
    disk.Free();
    EXPECT_EQ(boxes.texts,
              QStringList{QStringLiteral("Cannot write %1: %2").arg(onDisk, QString::fromStdString(disk.reason()))});
    EXPECT_EQ(read(), old);
    EXPECT_TRUE(EditorsEnabled(f));
    EXPECT_EQ(f.edtDataDefinitionName->currentText(), "Pipes");
    EXPECT_EQ(f.edtTimeAMString->text(), "vorm.");

    // The retry adds no message and writes both "Orders" and "Pipes", the latter with the typed
    // separator and AM string.
    f.btnDataDefinitionSave->click();
    EXPECT_EQ(boxes.texts.size(), 1);
    TDataDefinitionSettings reread;
    reread.SetFileName(onDisk);
    reread.Load();
    const DD *pipes = reread.GetDataDefinition("pipes");
    ASSERT_NE(pipes, nullptr);
    EXPECT_EQ(pipes->Separator, QChar('|'));
    EXPECT_EQ(pipes->FormatSettings.TimeAMString, "vorm.");
    EXPECT_EQ(reread.Count(), 2);
  }
}

TEST_F(DataDefinitionEditor, TheBrowsersToolsButtonOpensTheEditor) {
  QString shown;
  // The runner stands in for exec(): it records the title and whether the form is a
  // TfrmDataDefinition, then returns Rejected so nothing blocks.
  const TModalFormRunner previous = SetModalFormRunner([&](QDialog &aForm) {
    shown = aForm.windowTitle() + "|" + QString::number(qobject_cast<TfrmDataDefinition *>(&aForm) != nullptr);
    return int(QDialog::Rejected);
  });
  // The browser gets a connection file path that does not exist.
  TframeObjectBrowser frame(nullptr, QString::fromStdString(dir.file("absent.cnn.cfg")));
  ASSERT_NE(frame.btnTools, nullptr);
  EXPECT_EQ(frame.btnTools->toolTip(), "Export data definition");
  frame.btnTools->click();
  SetModalFormRunner(previous);
  EXPECT_EQ(shown, "Data definition|1");
}

}  // namespace
