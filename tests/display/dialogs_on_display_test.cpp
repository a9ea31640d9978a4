// Return typed on the X display into this program's dialogs presses their default
// button, whichever field has the focus when they open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "app/application.dialogs.h"
#include "dialogs/SQL.Tasks.dialogs.h"
#include "display/x_windows.h"
#include "support/test_servers.h"

namespace {

// Runs aAsk while Return is typed into the dialog it opens, once that dialog has the
// keyboard. A dialog that does not close on the key is closed after a while, and the
// reason is in aProblem.
bool AnswerWithReturn(const std::function<bool()> &aAsk, QString &aProblem) {
  QTimer typist;
  typist.setInterval(50);
  int rounds = 0;
  bool typed = false;
  QObject::connect(&typist, &QTimer::timeout, [&] {
    QWidget *dialog = QApplication::activeModalWidget();
    ++rounds;
    if (dialog && !typed) {
      if (!dialog->isActiveWindow()) {
        dialog->activateWindow();
      } else {
        typed = true;
        if (!xwin::TypeLater({QStringLiteral("Return")})) aProblem = QStringLiteral("xdotool did not run");
      }
    }
    if (dialog && rounds > 400) {  // 20 s
      if (aProblem.isEmpty()) aProblem = typed ? QStringLiteral("Return did not close the dialog")
                                               : QStringLiteral("the dialog never got the keyboard");
      dialog->close();
    }
  });
  typist.start();
  return aAsk();
}

TEST(DialogsOnDisplay, ReturnPressesTheDefaultButton) {
  const QString problem = xwin::DisplayProblem();
  if (!problem.isEmpty()) ZELQO_DISPLAY_UNAVAILABLE(problem.toStdString());

  QString name = QStringLiteral("orders"), file = QStringLiteral("/tmp/orders.csv");
  QStringList columns{QStringLiteral("id"), QStringLiteral("total")};
  const TSQLTaskDataTransporterDataDefinition *definition = nullptr;
  struct Case {
    const char *what;
    std::function<bool()> ask;
    bool expected;  // true: the dialog was confirmed
  };
  const Case cases[] = {
      {"Export to file as CSV",
       [&] { return SQLTasksDialogs.Ask(QStringLiteral("Export to file"), QStringLiteral("CSV filename"), true, file, definition); },
       true},
      {"Export to file as SQL Insert",
       [&] {
         return SQLTasksDialogs.Ask(QStringLiteral("Export to file"), QStringLiteral("Insert into tablename"),
                                    QStringLiteral("Filename"), QStringLiteral("Data definition"), true, name, file,
                                    definition);
       },
       true},
      {"Generate SQL Insert",
       [&] { return SQLTasksDialogs.Ask(QStringLiteral("Generate SQL Insert"), QStringLiteral("Insert into table:"), name); },
       true},
      {"Generate SQL Update",
       [&] {
         return SQLTasksDialogs.Ask(QStringLiteral("Generate SQL Update"), QStringLiteral("Update tablename:"),
                                    QStringLiteral("Key fields"), name, columns);
       },
       true},
      // A question whose Yes discards something answers No to Return.
      {"Confirmation", [] { return ShowConfirmation(QStringLiteral("Close it anyway?")); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QString why;
    const bool confirmed = AnswerWithReturn(c.ask, why);
    EXPECT_EQ(why.toStdString(), "");
    EXPECT_EQ(confirmed, c.expected);
  }
  EXPECT_EQ(name, QStringLiteral("orders")) << "the values come back as they were shown";
  EXPECT_EQ(file, QStringLiteral("/tmp/orders.csv"));
}

}  // namespace
