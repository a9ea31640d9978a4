/*
 * Tests the message boxes (confirmation, error, information, warning and their formatted forms),
 * their localised titles and captions, the beep that goes with each, how loading a kept list
 * reports problems, and how CreateMessageDialog assigns custom captions. The fixture puts
 * recorders in place of the dialog runner and the beep. The runner records each box and answers it
 * by clicking the button named in answer_, so no box is ever shown. TearDown puts the previous
 * runner and beep back and resets the language. The last test builds a box directly, so it resets
 * the language itself.
 */
#include "app/application.dialogs.h"
#include "app/native.resources.h"
#include "files/files.kept.h"
#include "support/test_servers.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// What one box looked like when it was run.
struct SeenBox {
  // Captions as the box holds them once localised.
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString defaultButton, escapeButton;
};

// Runs every box without showing it: records it, then ends it the way the test says
// (a button caption to click, or empty to close it without a button).
class DialogsTest : public ::testing::Test {
 protected:
  // The previous hooks are kept so TearDown can restore them for later tests.
  void SetUp() override {
    previousRunner_ = SetMessageDialogRunner([this](QMessageBox &box) {
      SeenBox seen{box.windowTitle(), box.text(), box.icon(), {}, {}, {}};
      for (QAbstractButton *b : box.buttons()) seen.buttons << b->text();
      if (box.defaultButton()) seen.defaultButton = box.defaultButton()->text();
      if (box.escapeButton()) seen.escapeButton = box.escapeButton()->text();
      seen_.push_back(seen);
      events_.push_back(QStringLiteral("show"));
      // Clicks every button whose caption equals answer_. An empty answer_ clicks nothing, which
      // stands for closing the box without a button.
      for (QAbstractButton *b : box.buttons())
        if (b->text() == answer_) b->click();
      // Read after the click, so the result reflects the button pressed, or none.
      return MessageDialogResult(box);
    });
    // Beeps and shows both go into events_, so their order can be checked.
    previousBeep_ = SetMessageBeep([this](TMessageBeepKind kind) {
      beeps_.push_back(kind);
      events_.push_back(QStringLiteral("beep"));
    });
  }
  void TearDown() override {
    SetMessageDialogRunner(previousRunner_);
    SetMessageBeep(previousBeep_);
    // Without an argument this undoes the language that each test set.
    ResetNativeResources();
  }

  // Caption of the button to click; empty closes the box without one.
  QString answer_;
  std::vector<SeenBox> seen_;
  std::vector<TMessageBeepKind> beeps_;
  QStringList events_;
  TMessageDialogRunner previousRunner_;
  TMessageBeep previousBeep_;
};

TEST_F(DialogsTest, ConfirmationInEnglishAndPortuguese) {
  ResetNativeResources(QStringLiteral("en-US"));
  answer_ = QStringLiteral("Yes");
  EXPECT_TRUE(ShowConfirmation(QStringLiteral("Remove it?")));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].title, QStringLiteral("Confirmation"));
  EXPECT_EQ(seen_[0].text, QStringLiteral("Remove it?"));
  EXPECT_EQ(seen_[0].icon, QMessageBox::Question);
  EXPECT_EQ(seen_[0].buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
  // Both Enter and Escape land on No.
  EXPECT_EQ(seen_[0].defaultButton, QStringLiteral("No")) << "a stray Enter keeps what would be discarded";
  EXPECT_EQ(seen_[0].escapeButton, QStringLiteral("No"));
  // The beep sounds before the box appears.
  EXPECT_EQ(events_, (QStringList{QStringLiteral("beep"), QStringLiteral("show")}));
  EXPECT_EQ(beeps_, (std::vector<TMessageBeepKind>{MB_ICONQUESTION}));

  // seen_ keeps growing across calls, so the second box is at index 1.
  ResetNativeResources(QStringLiteral("pt-BR"));
  answer_ = QStringLiteral("Sim");
  EXPECT_TRUE(ShowConfirmation(QStringLiteral("Remover?")));
  EXPECT_EQ(seen_[1].title, QStringLiteral("Confirmação"));
  EXPECT_EQ(seen_[1].buttons, (QStringList{QStringLiteral("Sim"), QStringLiteral("Não")}));
}

TEST_F(DialogsTest, ConfirmationIsTrueOnlyForYes) {
  ResetNativeResources(QStringLiteral("en-US"));
  answer_ = QStringLiteral("No");
  EXPECT_FALSE(ShowConfirmation(QStringLiteral("?")));
  // Closing without a button is also false, so only Yes gives true.
  answer_.clear();  // closed without a button
  EXPECT_FALSE(ShowConfirmation(QStringLiteral("?")));
}

TEST_F(DialogsTest, MessageBoxesOfEachKind) {
  // Hence Portuguese titles below, with "Ok" as the caption.
  ResetNativeResources(QStringLiteral("de-DE"));  // neither language: Portuguese
  answer_ = QStringLiteral("Ok");
  EXPECT_TRUE(ShowError(QStringLiteral("e")));
  EXPECT_TRUE(ShowInformation(QStringLiteral("i")));
  EXPECT_TRUE(ShowWarning(QStringLiteral("w")));
  answer_.clear();
  // The closed warning still beeps, which is why the list holds four beeps and the last one
  // repeats.
  EXPECT_FALSE(ShowWarning(QStringLiteral("closed")));
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_EQ(seen_[0].title, QStringLiteral("Erro"));
  EXPECT_EQ(seen_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(seen_[1].title, QStringLiteral("Informação"));
  EXPECT_EQ(seen_[1].icon, QMessageBox::Information);
  EXPECT_EQ(seen_[2].title, QStringLiteral("Atenção"));
  EXPECT_EQ(seen_[2].icon, QMessageBox::Warning);
  for (const SeenBox &box : seen_) EXPECT_EQ(box.buttons, QStringList{QStringLiteral("Ok")});
  EXPECT_EQ(beeps_, (std::vector<TMessageBeepKind>{MB_ICONHAND, MB_ICONASTERISK, MB_ICONEXCLAMATION,
                                                   MB_ICONEXCLAMATION}));
}

TEST_F(DialogsTest, FormattedTextsAndPlainTextDisplay) {
  ResetNativeResources(QStringLiteral("en-US"));
  answer_ = QStringLiteral("Yes");
  // %s takes a QString argument, including non-ASCII text.
  EXPECT_TRUE(ShowConfirmationFmt(QStringLiteral("Remove server \"%s\" and all databases?"),
                                  QStringLiteral("Produção")));
  answer_ = QStringLiteral("Ok");
  // Markup in an argument stays in the text as written.
  EXPECT_TRUE(ShowErrorFmt(QStringLiteral("Error: %s (%d)"), QStringLiteral("<b>bad</b>"), 42));
  // With no arguments, %% still becomes %.
  EXPECT_TRUE(ShowInformationFmt(QStringLiteral("100%% done")));
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].text, QStringLiteral("Remove server \"Produção\" and all databases?"));
  EXPECT_EQ(seen_[1].text, QStringLiteral("Error: <b>bad</b> (42)"));
  EXPECT_EQ(seen_[2].text, QStringLiteral("100% done"));
}

// A list read whole shows nothing; what a load could not take is a warning, a load
// that fails an error (its exception's text, or "Unknown error"), each with the file.
TEST_F(DialogsTest, AKeptListLoadReportsWhatItCouldNotTake) {
  ResetNativeResources(QStringLiteral("en-US"));
  const QString file = QStringLiteral("/home/u/zelqo-explorer.cnn.cfg");
  const struct {
    const char *what;
    std::function<QStringList()> load;
    QMessageBox::Icon icon;  // NoIcon: no box
    QStringList problems;
  } cases[] = {
      {"read whole", [] { return QStringList(); }, QMessageBox::NoIcon, {}},
      {"left something out", [] { return QStringList{QStringLiteral("an unknown key \"x\"")}; },
       QMessageBox::Warning, {QStringLiteral("an unknown key \"x\"")}},
      {"failed", []() -> QStringList { throw std::runtime_error("not JSON at line 3"); }, QMessageBox::Critical,
       {QStringLiteral("not JSON at line 3")}},
      {"failed without a text", []() -> QStringList { throw std::runtime_error(""); }, QMessageBox::Critical,
       {QStringLiteral("Unknown error")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case, so each case sees only its own box.
    seen_.clear();
    // LoadKeptList runs load itself: an empty list shows no box, a non-empty one a warning, and an
    // exception an error.
    zyq::LoadKeptList(QStringLiteral("The connection list"), file, c.load);
    if (c.icon == QMessageBox::NoIcon) {
      EXPECT_TRUE(seen_.empty());
      continue;
    }
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].icon, c.icon);
    // The expected text is built by the same function, with the problems listed. An exception with
    // an empty message becomes "Unknown error".
    EXPECT_EQ(seen_[0].text, zyq::IncompleteLoadText(QStringLiteral("The connection list"), file, c.problems));
  }
}

// A file that stands there but cannot be opened is not promised a copy that its next
// save could not make: the box says the file is left alone, and so it is.
TEST_F(DialogsTest, AKeptListThatCannotBeOpenedIsToldToBeLeftAsItIs) {
  ResetNativeResources(QStringLiteral("en-US"));
  zelqo_test::TempDir dir;
  // A folder in the file's place cannot be opened as a file, whoever runs the test.
  const QString file = QString::fromStdString(dir.file("zelqo-explorer.def"));
  // A directory under the file's name exists but cannot be read as a file.
  ASSERT_TRUE(QDir().mkdir(file));
  // The loader throws the way a failed read would.
  zyq::LoadKeptList(QStringLiteral("The data definitions file"), file, []() -> QStringList {
    throw std::runtime_error("Cannot read the file: Permission denied");
  });
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].icon, QMessageBox::Critical);
  // Both %1 are replaced by the path, the second one as the name of the .bak copy.
  EXPECT_EQ(seen_[0].text, QStringLiteral("The data definitions file %1 cannot be read:\n"
                                          "Cannot read the file: Permission denied\n\n"
                                          "The file is left as it is. No change is saved over it while it cannot "
                                          "be read; should it become readable, it is kept as %1.bak before the "
                                          "next save.")
                               .arg(file));
  QString why;
  // The backup before a save is refused while the file cannot be read.
  EXPECT_FALSE(zyq::KeepBackupCopy(file, why)) << "the save that would write over it is refused";
  // No copy is left behind.
  EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".bak")));
}

TEST(MessageDialog, CaptionsGoToButtonsInLayoutOrderUntilTheListEnds) {
  ResetNativeResources(QStringLiteral("en-US"));
  // Three buttons but only two captions; the captions go in layout order.
  auto box = CreateMessageDialog(QStringLiteral("t"), mtWarning,
                                 MsgDlgButton(mbCancel) | MsgDlgButton(mbRetry) | MsgDlgButton(mbAbort),
                                 {QStringLiteral("first"), QStringLiteral("second")});
  QStringList texts;
  std::vector<int> results;
  for (QAbstractButton *b : box->buttons()) texts << b->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("first")));
  EXPECT_TRUE(texts.contains(QStringLiteral("second")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Retry")));  // no caption left: its own text
  // Cancel comes first in layout order, so it took "first" and stays the escape button.
  EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("first"));  // Cancel comes first in order
  // Cancel, Abort, Retry: Cancel took "first", Abort "second".
  for (QAbstractButton *b : box->buttons()) {
    // "second" is the caption on Abort.
    if (b->text() == QStringLiteral("second")) b->click();
  }
  EXPECT_EQ(MessageDialogResult(*box), mrAbort);
  // This is a plain TEST with no TearDown, so the language is reset here.
  ResetNativeResources();
}

}  // namespace
