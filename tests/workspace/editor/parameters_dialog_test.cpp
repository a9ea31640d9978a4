/*
 * Drives the parameters dialog both directly and through SQLTasksDialogs.Ask. The tests check
 * which fields each display option shows, how a file name takes the extension of the chosen
 * filter, and how the list buttons reorder and tick items. They also check that values are written
 * back only on OK. Each Ask call meets a runner that fills the dialog in place of a user and
 * returns the dialog result. The runner lasts one scope, and the file-dialog and data-definition
 * state are put back afterwards.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include "dialogs/SQL.Tasks.dialogs.h"
#include "dialogs/frm.parameters.h"
#include "records/app.settings.datadefinitions.h"

namespace {

// Installs a dialog runner for one scope.
struct Runner {
  explicit Runner(TParametersDialogRunner aRunner) { SetParametersDialogRunner(std::move(aRunner)); }
  // Clears the runner instead of restoring an earlier one.
  ~Runner() { SetParametersDialogRunner(nullptr); }
};

TEST(ParametersDialog, OnlyTheNamedPartsShow) {
  TfrmParameters dialog;
  dialog.SetDisplayParameters(DisplayOption(dpObjectName));
  // The first two values become the object-name caption and its text; the list and the last
  // argument are null here.
  auto values = TParametersValues::New(QStringLiteral("Table:"), QStringLiteral("t1"), QString(), QString(),
                                       QString(), nullptr, QString(), QString(), nullptr);
  dialog.SetParameterValues(values.get());
  EXPECT_TRUE(dialog.edtObjectname->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.edtFilename->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.edtCheckListBox->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.edtComboBox->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.liObjectname->text(), QStringLiteral("Table:"));
  EXPECT_EQ(dialog.edtObjectname->text(), QStringLiteral("t1"));
}

TEST(ParametersDialog, FileNameTakesTheFiltersExtension) {
  // Filter index picks the extension: 2 gives .csv, 4 .json, 3 .sql, 1 .txt. Only the last
  // extension is replaced ("a.b.txt" gives "a.b.sql"), and a name without one gets it appended.
  EXPECT_EQ(ParametersFileNameForFilter(QStringLiteral("/d/data"), 2), QStringLiteral("/d/data.csv"));
  EXPECT_EQ(ParametersFileNameForFilter(QStringLiteral("/d/report.txt"), 4), QStringLiteral("/d/report.json"));
  EXPECT_EQ(ParametersFileNameForFilter(QStringLiteral("/d/a.b.txt"), 3), QStringLiteral("/d/a.b.sql"));
  EXPECT_EQ(ParametersFileNameForFilter(QStringLiteral("/d/x.sql"), 1), QStringLiteral("/d/x.txt"));

  TfrmParameters dialog;
  dialog.SetDisplayParameters(DisplayOption(dpFileName) | DisplayOption(dpExport));
  bool asked = false;
  // The fake file dialog reports whether it was opened for saving, chooses filter 2, and returns a
  // name without an extension, so the button must add ".csv"; the previous hook is returned and
  // restored at the end.
  auto previous = SetParametersFileDialog([&](QWidget *, bool aSave, const QString &, int &aFilter) {
    asked = aSave;
    aFilter = 2;
    return QStringLiteral("/tmp/data");
  });
  dialog.edtFilenamePropertiesButtonClick();
  EXPECT_TRUE(asked);
  EXPECT_EQ(dialog.edtFilename->text(), QStringLiteral("/tmp/data.csv"));
  // Neither export nor import: the button does nothing.
  dialog.SetDisplayParameters(DisplayOption(dpFileName));
  dialog.edtFilename->clear();
  dialog.edtFilenamePropertiesButtonClick();
  EXPECT_TRUE(dialog.edtFilename->text().isEmpty());
  SetParametersFileDialog(previous);
}

TEST(ParametersDialog, CheckListReturnsTheTickedNamesOnlyOnOK) {
  const QStringList five{"a", "b", "c", "d", "e"};
  QStringList columns = five;
  QString name = QStringLiteral("t");
  {
    // Items are ticked but the dialog is cancelled, so Ask returns false and `columns` must stay
    // all five.
    Runner r([](TfrmParameters &d) {
      d.edtCheckListBox->item(3)->setCheckState(Qt::Checked);
      d.edtCheckListBox->item(1)->setCheckState(Qt::Checked);
      return int(QDialog::Rejected);
    });
    EXPECT_FALSE(SQLTasksDialogs.Ask(QStringLiteral("c"), QStringLiteral("o"), QStringLiteral("l"), name, columns));
  }
  EXPECT_EQ(columns, five);
  {
    Runner r([](TfrmParameters &d) {
      d.edtCheckListBox->item(3)->setCheckState(Qt::Checked);
      d.edtCheckListBox->item(1)->setCheckState(Qt::Checked);
      d.edtObjectname->setText(QStringLiteral("u"));
      return int(QDialog::Accepted);
    });
    EXPECT_TRUE(SQLTasksDialogs.Ask(QStringLiteral("c"), QStringLiteral("o"), QStringLiteral("l"), name, columns));
  }
  // Only the ticked names come back, in list order: rows 3 and 1 were ticked, but the result is
  // "b" then "d".
  EXPECT_EQ(columns, (QStringList{"b", "d"}));
  // On OK, the object-name box also overwrites `name`.
  EXPECT_EQ(name, QStringLiteral("u"));
}

TEST(ParametersDialog, ListButtons) {
  TfrmParameters dialog;
  QStringList list{"a", "b", "c"};
  dialog.SetDisplayParameters(DisplayOption(dpCheckListBox));
  auto values = TParametersValues::New(QString(), QString(), QString(), QString(), QString(), &list, QString(),
                                       QString(), nullptr);
  dialog.SetParameterValues(values.get());
  auto order = [&] {
    QStringList o;
    for (int i = 0; i < dialog.edtCheckListBox->count(); ++i) o << dialog.edtCheckListBox->item(i)->text();
    return o;
  };
  // With no current row, Up does nothing; row 0 moved up stays put.
  dialog.btnUpClick();  // nothing selected
  dialog.edtCheckListBox->setCurrentRow(0);
  dialog.btnUpClick();
  EXPECT_EQ(order(), (QStringList{"a", "b", "c"}));
  // Down swaps "a" and "b", and the current row follows the item to row 1.
  dialog.btnDownClick();
  EXPECT_EQ(order(), (QStringList{"b", "a", "c"}));
  EXPECT_EQ(dialog.edtCheckListBox->currentRow(), 1);
  dialog.edtCheckListBox->setCurrentRow(2);
  // The last row moved down stays put.
  dialog.btnDownClick();
  EXPECT_EQ(order(), (QStringList{"b", "a", "c"}));
  // All ticked, then "b" (now row 0) unticked leaves "a" and "c"; invert leaves only "b", which
  // DoUpdateValues writes back into `list`.
  dialog.btnSelectAllClick();
  dialog.edtCheckListBox->item(0)->setCheckState(Qt::Unchecked);
  dialog.btnSelectInvertClick();
  dialog.DoUpdateValues();
  EXPECT_EQ(list, QStringList{"b"});
  dialog.btnSelectNoneClick();
  dialog.DoUpdateValues();
  EXPECT_TRUE(list.isEmpty());
}

TEST(ParametersDialog, DataDefinitionChoice) {
  // DataDefinitions is shared global state, so it is emptied before and after the test.
  DataDefinitions.Clear();
  auto d = std::make_unique<TSQLTaskDataTransporterDataDefinition>();
  d->DefinitionName = QStringLiteral("Tabs");
  // The raw pointer is kept after ownership moves into the store, so the choice can be compared by
  // identity.
  const TSQLTaskDataTransporterDataDefinition *stored = d.get();
  DataDefinitions.DataDefinitionAdd(std::move(d));
  QString name, file = QStringLiteral("/tmp/a.csv");
  const TSQLTaskDataTransporterDataDefinition *chosen = nullptr;
  {
    Runner r([](TfrmParameters &dialog) {
      EXPECT_EQ(dialog.liComboBox->text(), QStringLiteral("Data Definition"));
      EXPECT_EQ(dialog.edtComboBox->count(), 1);
      // No definition is preselected; the runner must pick index 0 itself.
      EXPECT_EQ(dialog.edtComboBox->currentIndex(), -1);
      EXPECT_FALSE(dialog.edtObjectname->isVisibleTo(&dialog));
      dialog.edtComboBox->setCurrentIndex(0);
      return int(QDialog::Accepted);
    });
    // This overload shows the definition list instead of the object name and leaves the file name
    // as given.
    EXPECT_TRUE(SQLTasksDialogs.Ask(QStringLiteral("Export to file"), QStringLiteral("CSV filename"), true, file, chosen));
  }
  EXPECT_EQ(chosen, stored);
  EXPECT_EQ(file, QStringLiteral("/tmp/a.csv"));
  // Without a data-definition caption no list shows and the definition is left alone.
  {
    Runner r([](TfrmParameters &dialog) {
      EXPECT_FALSE(dialog.edtComboBox->isVisibleTo(&dialog));
      return int(QDialog::Accepted);
    });
    // An empty data-definition caption hides the list, so `chosen` keeps the pointer picked
    // before.
    EXPECT_TRUE(SQLTasksDialogs.Ask(QStringLiteral("c"), QStringLiteral("Name"), QStringLiteral("File"), QString(),
                                    true, name, file, chosen));
  }
  EXPECT_EQ(chosen, stored);
  DataDefinitions.Clear();
}

}  // namespace
