// The editor's text outside running it: files, the modified mark, dropped files,
// brackets, the pop-up menu's requests, exports and the desktop record.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include "app/application.dialogs.h"
#include "app/native.resources.h"
#include "dialogs/SQL.Tasks.dialogs.h"
#include "dialogs/frm.parameters.h"
#include "editor/QueryEditor.Utils.h"
#include "editor/frm.findreplace.h"
#include "records/app.settings.datadefinitions.h"
#include "support/full_disk.h"
#include "support/test_servers.h"
#include "transferwindows/workspace.transfers.h"
#include "workspace/editor/query_editor_fixture.h"
#include "workspace/workspace_test_support.h"
#include "records/main.window.messages.h"

using namespace qe_test;

namespace {

// Returns the file's whole content, or an empty array when it cannot be opened, so a missing file
// compares equal to empty bytes.
QByteArray ReadAll(const std::string &aName) {
  QFile f(QString::fromStdString(aName));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// On an open failure ASSERT_TRUE returns from this helper only; the calling test carries on, and a
// later read shows the mismatch.
void Write(const std::string &aName, const QByteArray &aBytes) {
  QFile f(QString::fromStdString(aName));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(aBytes);
}

// Before any name is set the full name is empty while the display name falls back to a SQLQuery
// default.
TEST(EditorText, FileNameSetter) {
  TframeQueryEditor editor;
  EXPECT_TRUE(editor.FullEditorFileName().isEmpty());
  EXPECT_TRUE(editor.EditorFileName().startsWith(QStringLiteral("SQLQuery")));
  editor.SetFullEditorFileName(QStringLiteral("/tmp/q/Report.sql"));
  EXPECT_EQ(editor.EditorFileName(), QStringLiteral("Report.sql"));
  // The path keeps its trailing slash, so path plus name rebuilds the full name.
  EXPECT_EQ(editor.EditorFilePath(), QStringLiteral("/tmp/q/"));
  editor.SetFullEditorFileName(QStringLiteral("/TMP/Q/REPORT.SQL"));
  // Setting a name that differs only in letter case leaves the stored spelling unchanged.
  EXPECT_EQ(editor.FullEditorFileName(), QStringLiteral("/tmp/q/Report.sql"));
}

TEST(EditorText, SaveAndReloadKeepTextAndEncoding) {
  zelqo_test::TempDir dir;
  // The text mixes non-ASCII letters, a character outside the Basic Multilingual Plane and CRLF
  // breaks, so each encoding has to carry a surrogate pair and keep the line ends.
  const QString text = QStringLiteral("select 'Grüße' from t; -- \U0001F600\r\nselect 2\r\n");
  const struct {
    const char *name;
    QByteArray bom;
    TQueryFileEncoding encoding;
  } cases[] = {{"plain.sql", QByteArray(), TQueryFileEncoding::Utf8},
               {"bom.sql", QByteArray("\xEF\xBB\xBF"), TQueryFileEncoding::Utf8Bom},
               {"wide.sql", QByteArray("\xFF\xFE"), TQueryFileEncoding::Utf16LE}};
  for (const auto &c : cases) {
    const std::string name = dir.file(c.name);
    QByteArray bytes = c.bom;
    // text.size() counts UTF-16 code units, so the emoji's surrogate pair adds four bytes and the
    // text goes in as its raw code units after the BOM.
    if (c.encoding == TQueryFileEncoding::Utf16LE)
      bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    else
      bytes += text.toUtf8();
    Write(name, bytes);
    TframeQueryEditor editor;
    ASSERT_TRUE(editor.LoadFile(QString::fromStdString(name)));
    EXPECT_EQ(editor.edtEditor->text(), text);
    EXPECT_EQ(editor.FileEncoding(), c.encoding);
    editor.edtEditor->append(QStringLiteral("-- more\r\n"));
    EXPECT_TRUE(editor.ModifiedMarkShown());
    ASSERT_TRUE(editor.SaveFile(QString::fromStdString(name)));
    EXPECT_FALSE(editor.ModifiedMarkShown());
    EXPECT_FALSE(editor.edtEditor->isModified());
    // Only the leading BOM bytes are compared; for the plain case the BOM is empty and both sides
    // are empty.
    EXPECT_EQ(ReadAll(name).left(c.bom.size()), c.bom);
    TframeQueryEditor again;
    ASSERT_TRUE(again.LoadFile(QString::fromStdString(name)));
    // A fresh editor reading the saved file sees the old text plus the appended line, so the
    // encoding found on load was the one used to save.
    EXPECT_EQ(again.edtEditor->text(), text + QStringLiteral("-- more\r\n")) << c.name;
    // Typing marks it again.
    again.edtEditor->insert(QStringLiteral("x"));
    EXPECT_TRUE(again.ModifiedMarkShown());
  }
}

TEST(EditorText, LoadingAMissingFileGivesANewEditorAndAFailedSaveChangesNothing) {
  zelqo_test::TempDir dir;
  int errors = 0;
  // The runner counts each message box instead of showing it and answers OK; the previous runner
  // is put back at the end.
  auto previous = SetMessageDialogRunner([&](QMessageBox &) {
    ++errors;
    return int(mrOk);
  });
  TframeQueryEditor editor;
  editor.edtEditor->setText(QStringLiteral("keep"));
  // A missing file raises no message: LoadFile fails and leaves a new, empty, unnamed editor,
  // dropping the text set before.
  EXPECT_FALSE(editor.LoadFile(QString::fromStdString(dir.file("missing.sql"))));
  EXPECT_TRUE(editor.edtEditor->text().isEmpty());
  EXPECT_TRUE(editor.FullEditorFileName().isEmpty());
  EXPECT_EQ(errors, 0);

  editor.edtEditor->setText(QStringLiteral("typed"));
  // The folder does not exist, so the save fails with exactly one message, and the editor keeps no
  // name and still shows the text as unsaved.
  EXPECT_FALSE(editor.SaveFile(QString::fromStdString(dir.file("no/such/folder/x.sql"))));
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(editor.FullEditorFileName().isEmpty());
  EXPECT_TRUE(editor.ModifiedMarkShown());
  SetMessageDialogRunner(previous);
}

// Ctrl+S on a full disk, full from the first byte or filling part-way: the file keeps
// its old bytes, the editor its text, name and modified mark, and the user reads why.
// "Save as" a new file there leaves nothing behind. With room again the same save
// writes the text.
TEST(EditorText, ASaveOnAFullDiskKeepsTheFileAndTheText) {
  // Each FullDisk kind is tried with no room at all and with 4096 bytes left; the typed text is at
  // least 3 * 1024 + room characters, 7168 with room 4096, so it never fits.
  for (const auto kind : zelqo_test::FullDisk::Kinds()) {
    for (const long room : {0L, 4096L}) {
      zelqo_test::FullDisk disk(kind);
      SCOPED_TRACE(std::string(disk.name()) + ", room " + std::to_string(room));
      const std::string name = disk.file("q.sql");
      const QByteArray old("select id, name from customers order by name;\r\n");
      Write(name, old);
      TframeQueryEditor editor;
      ASSERT_TRUE(editor.LoadFile(QString::fromStdString(name)));
      QString typed;
      while (typed.size() < 3 * 1024 + room) typed += QStringLiteral("select * from orders where id = %1;\n").arg(typed.size());
      editor.edtEditor->setText(typed);
      workspace_test::MessageBoxes boxes;
      ASSERT_TRUE(disk.Fill(room)) << disk.error();
      // SaveQuery writes to the loaded file's name; the SaveFile after it is the save-as attempt
      // to a file that does not exist yet.
      editor.SaveQuery();
      const bool savedAsNew = editor.SaveFile(QString::fromStdString(disk.file("new.sql")));
      // The disk is freed before the checks so the repeated SaveQuery below has room.
      disk.Free();

      EXPECT_FALSE(savedAsNew);
      const QString reason = QString::fromStdString(disk.reason());
      // Each failed save gives one message naming its target and ending with the reason the disk
      // reports.
      EXPECT_EQ(boxes.texts, QStringList({QStringLiteral("Cannot save file \"%1\". %2").arg(QString::fromStdString(name), reason),
                                          QStringLiteral("Cannot save file \"%1\". %2")
                                              .arg(QString::fromStdString(disk.file("new.sql")), reason)}));
      EXPECT_EQ(ReadAll(name), old);
      EXPECT_FALSE(QFile::exists(QString::fromStdString(disk.file("new.sql"))));
      EXPECT_EQ(editor.edtEditor->text(), typed);
      EXPECT_TRUE(editor.edtEditor->isModified());
      EXPECT_TRUE(editor.ModifiedMarkShown());
      EXPECT_EQ(editor.FullEditorFileName(), QString::fromStdString(name));

      editor.SaveQuery();
      // With room again the same save succeeds without another message, so the count stays at two.
      EXPECT_EQ(boxes.texts.size(), 2);
      EXPECT_EQ(ReadAll(name), typed.toUtf8());
      EXPECT_FALSE(editor.ModifiedMarkShown());
    }
  }
}

// New and Open replace the text, and undo cannot bring it back: over unsaved text they ask
// first (No by default), and a No keeps the text.
TEST(EditorText, NewAndOpenOverUnsavedTextAskFirst) {
  zelqo_test::TempDir dir;
  Write(dir.file("other.sql"), "select other;");
  // The file dialog is replaced so Load picks other.sql without user input; the previous dialog
  // function is restored at the end.
  auto previousDialog = TframeQueryEditor::SetFileDialog(
      [&](QWidget *, bool) { return QString::fromStdString(dir.file("other.sql")); });
  workspace_test::MessageBoxes boxes(mrNo);
  TframeQueryEditor editor;
  editor.edtEditor->setText(QStringLiteral("typed work"));
  ASSERT_TRUE(editor.edtEditor->isModified());
  // With unsaved text both Load and New ask, and the No answers keep "typed work".
  editor.btnQueryLoadClick();
  editor.btnQueryNewClick();
  EXPECT_EQ(editor.edtEditor->text(), QStringLiteral("typed work"));
  ASSERT_EQ(boxes.texts.size(), 2);
  EXPECT_EQ(boxes.defaults[0], NativeResources().Display_No());

  boxes.answer = mrYes;
  editor.btnQueryLoadClick();
  EXPECT_EQ(editor.edtEditor->text(), QStringLiteral("select other;"));
  editor.btnQueryNewClick();  // nothing unsaved now: no question
  // After the load the text is unmodified, so only Load asked in this round, bringing the total to
  // three.
  EXPECT_EQ(boxes.texts.size(), 3);
  EXPECT_TRUE(editor.edtEditor->text().isEmpty());
  TframeQueryEditor::SetFileDialog(previousDialog);
}

// Opening a file and saving it without an edit writes the same bytes, whatever the file
// holds; a file that could not be written back unchanged is refused with a reason, and
// the editor keeps its text and name.
TEST(EditorText, OpeningThenSavingWritesTheSameBytesOrRefuses) {
  using E = TQueryFileEncoding;
  // The UTF-16 bytes are built by hand from each code unit, low byte first for LE and high byte
  // first for BE, so they do not depend on the host's byte order; the emoji goes in as two
  // surrogate units.
  const QByteArray utf8Text = QStringLiteral("select 'Grüße' -- \U0001F600\n").toUtf8();
  const QString wide = QStringLiteral("select 'ü' -- \U0001F600\r\n");
  QByteArray utf16LE, utf16BE;
  for (const QChar c : wide) {
    const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
    utf16LE.append(low).append(high);
    utf16BE.append(high).append(low);
  }
  const struct {
    const char *name;
    QByteArray bytes;
    E encoding;
    const char *refusal;  // part of the reason given, or null when the file opens
  } cases[] = {
      {"NUL byte", QByteArray("select 1;\0-- rest\r\n", 20), E::Utf8, nullptr},
      {"Latin-1", QByteArray("select 'Gr\xFC\xDF" "e' -- \xA9\n"), E::Latin1, nullptr},
      {"invalid UTF-8", QByteArray("select '\xC3\x28', '\xC0\xAF', '\xED\xA0\x80', '\xF8\x88\x80\x80\x80'"), E::Latin1,
       nullptr},
      {"UTF-8", utf8Text, E::Utf8, nullptr},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8Text, E::Utf8Bom, nullptr},
      {"UTF-8 BOM before invalid bytes", QByteArray("\xEF\xBB\xBFselect '\xE9'"), E::Latin1, nullptr},
      {"UTF-16LE with BOM", "\xFF\xFE" + utf16LE, E::Utf16LE, nullptr},
      {"UTF-16BE with BOM", "\xFE\xFF" + utf16BE, E::Utf16BE, nullptr},
      {"UTF-16LE without BOM", utf16LE, E::Latin1, nullptr},
      {"UTF-16BE without BOM, ASCII", QByteArray("\0s\0e\0l\0e\0c\0t", 12), E::Utf8, nullptr},
      {"UTF-16 of odd length", QByteArray("\xFF\xFEs\0x", 5), E::Utf8, "odd number of bytes"},
      {"UTF-16 with a lone surrogate", QByteArray("\xFF\xFEs\0\x00\xD8x\0", 8), E::Utf8, "unpaired surrogate"},
      {"UTF-16BE with a lone low surrogate", QByteArray("\xFE\xFF\xDC\x00", 4), E::Utf8, "unpaired surrogate"},
      {"UTF-32LE with BOM", QByteArray("\xFF\xFE\0\0s\0\0\0", 8), E::Utf8, "It is UTF-32 text"},
      {"UTF-32BE with BOM", QByteArray("\0\0\xFE\xFF\0\0\0s", 8), E::Utf8, "It is UTF-32 text"},
      {"CR line ends", "select 1\rfrom t\r", E::Utf8, nullptr},
      {"CRLF line ends", "select 1\r\nfrom t\r\n", E::Utf8, nullptr},
      {"mixed line ends", "a\r\nb\nc\rd\n\r\r\n", E::Utf8, nullptr},
      {"empty", QByteArray(), E::Utf8, nullptr},
  };
  zelqo_test::TempDir dir;
  // Every case reuses one file name; opening it write-only truncates it, so each case starts from
  // its own bytes. A null refusal means the file must open and save back byte for byte.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = dir.file("case.sql");
    Write(name, c.bytes);
    workspace_test::MessageBoxes boxes;
    TframeQueryEditor editor;
    // The editor starts with text and a name of its own so a refused load can be shown to leave
    // both untouched.
    editor.edtEditor->setText(QStringLiteral("kept"));
    editor.SetFullEditorFileName(QStringLiteral("/tmp/kept.sql"));
    const bool opened = editor.LoadFile(QString::fromStdString(name));
    if (c.refusal) {
      EXPECT_FALSE(opened);
      ASSERT_EQ(boxes.texts.size(), 1);
      EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(QString::fromStdString(name))))
          << boxes.texts[0].toStdString();
      EXPECT_TRUE(boxes.texts[0].contains(QLatin1String(c.refusal))) << boxes.texts[0].toStdString();
      EXPECT_EQ(editor.EditorText(), QStringLiteral("kept"));
      EXPECT_EQ(editor.FullEditorFileName(), QStringLiteral("/tmp/kept.sql"));
      EXPECT_EQ(ReadAll(name), c.bytes);
      continue;
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(editor.FileEncoding(), c.encoding);
    EXPECT_FALSE(editor.edtEditor->isModified());
    ASSERT_TRUE(editor.SaveFile(QString::fromStdString(name)));
    EXPECT_EQ(boxes.texts, QStringList());
    // Comparing hex strings makes a failure print the differing bytes one by one, including NULs a
    // plain string would hide.
    EXPECT_EQ(ReadAll(name).toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString());
  }
}

// An edit to a Latin-1 file is saved as Latin-1. A character Latin-1 cannot hold is never
// dropped: the user is asked, and either the file becomes UTF-8 or nothing is written.
TEST(EditorText, EditsToALatin1FileKeepItOrAskBeforeItBecomesUtf8) {
  zelqo_test::TempDir dir;
  const std::string name = dir.file("latin.sql");
  // One Latin-1 byte makes the file load as Latin-1; ü fits there, so the first save writes it as
  // a single byte and asks nothing.
  Write(name, "select 'caf\xE9'\n");
  workspace_test::MessageBoxes boxes(mrNo);
  TframeQueryEditor editor;
  ASSERT_TRUE(editor.LoadFile(QString::fromStdString(name)));
  editor.edtEditor->append(QStringLiteral("-- \u00FC\n"));
  ASSERT_TRUE(editor.SaveFile(QString::fromStdString(name)));
  EXPECT_EQ(ReadAll(name), QByteArray("select 'caf\xE9'\n-- \xFC\n"));
  EXPECT_EQ(boxes.texts.size(), 0);

  // The euro sign has no Latin-1 byte, so this save must ask before changing the file's encoding.
  editor.edtEditor->append(QStringLiteral("-- \u20AC\n"));
  // Answering No makes SaveFile report failure and leaves the file and the modified state as they
  // were.
  EXPECT_FALSE(editor.SaveFile(QString::fromStdString(name)));
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("Save it as UTF-8 instead?"))) << boxes.texts[0].toStdString();
  EXPECT_EQ(boxes.defaults[0], NativeResources().Display_No());
  EXPECT_EQ(ReadAll(name), QByteArray("select 'caf\xE9'\n-- \xFC\n")) << "No writes nothing";
  EXPECT_TRUE(editor.edtEditor->isModified());

  // Yes rewrites the whole file as UTF-8, the earlier é and ü included, and later saves use UTF-8.
  boxes.answer = mrYes;
  ASSERT_TRUE(editor.SaveFile(QString::fromStdString(name)));
  EXPECT_EQ(ReadAll(name), QStringLiteral("select 'café'\n-- ü\n-- €\n").toUtf8());
  EXPECT_EQ(editor.FileEncoding(), TQueryFileEncoding::Utf8);
  EXPECT_FALSE(editor.edtEditor->isModified());
}

// Text restored from the desktop keeps the encoding and line breaks of its file: an
// edited Latin-1 file with CR line ends is saved after a restart as it came.
TEST(EditorText, TextRestoredFromTheDesktopSavesInItsFilesEncoding) {
  zelqo_test::TempDir dir;
  const std::string name = dir.file("latin.sql");
  Write(name, "select 'caf\xE9'\r");
  TQueryEditorDesktopData data;
  {
    // This editor lives only in the block, so it is gone before the restore, as after a restart.
    TframeQueryEditor editor;
    ASSERT_TRUE(editor.LoadFile(QString::fromStdString(name)));
    editor.edtEditor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    // The caret sits after the final CR, so x starts a new line and Return adds a break in the
    // file's CR style.
    QTest::keyClicks(editor.edtEditor, QStringLiteral("x"));
    QTest::keyClick(editor.edtEditor, Qt::Key_Return);
    editor.GetDesktopInfo(data);
  }
  TframeQueryEditor restored;
  // Only the record's data, modified flag and file name are handed over; the encoding has to come
  // back from these.
  restored.RestoreDesktopFromStream(data.Data, data.Modified, data.UserFileName);
  EXPECT_EQ(restored.FileEncoding(), TQueryFileEncoding::Latin1);
  ASSERT_TRUE(restored.SaveFile(QString::fromStdString(name)));
  EXPECT_EQ(ReadAll(name), QByteArray("select 'caf\xE9'\rx\r"));
}

// A line break typed into a file is the file's own kind: the first one the file holds.
TEST(EditorText, TypedLineBreaksFollowTheFile) {
  zelqo_test::TempDir dir;
  // The first break in the file decides: "a\r\nb\nc" gives CRLF, "a\nb\r\n" gives LF, and "ab",
  // with no break, gets LF.
  const struct {
    QByteArray bytes, eol;
  } cases[] = {{"a\rb", "\r"}, {"a\r\nb\nc", "\r\n"}, {"a\nb\r\n", "\n"}, {"ab", "\n"}};
  for (const auto &c : cases) {
    const std::string name = dir.file("eol.sql");
    Write(name, c.bytes);
    TframeQueryEditor editor;
    ASSERT_TRUE(editor.LoadFile(QString::fromStdString(name)));
    // Column 1 splits after the leading a, so the saved file is a, the break, then the rest; for
    // "ab" that is "a\nb".
    editor.edtEditor->setCursorPosition(0, 1);
    QTest::keyClick(editor.edtEditor, Qt::Key_Return);
    ASSERT_TRUE(editor.SaveFile(QString::fromStdString(name)));
    EXPECT_EQ(ReadAll(name), QByteArray("a") + c.eol + c.bytes.mid(1)) << c.bytes.toStdString();
  }
}

// A dropped file is read as an opened one: Latin-1 text arrives as it reads, and a file
// that cannot be read as text inserts nothing, with the reason.
TEST(EditorText, DroppedFilesAreDecodedLikeOpenedOnes) {
  zelqo_test::TempDir dir;
  Write(dir.file("a.sql"), "select 'caf\xE9';");
  // The same bytes as the UTF-32LE-with-BOM case of the round-trip table, which is refused as
  // text.
  Write(dir.file("b.sql"), QByteArray("\xFF\xFE\0\0s\0\0\0", 8));
  workspace_test::MessageBoxes boxes;
  TframeQueryEditor editor;
  editor.edtEditorDropFiles({QString::fromStdString(dir.file("a.sql"))});
  EXPECT_TRUE(editor.EditorText().contains(QStringLiteral("select 'café';")));
  editor.edtEditor->setText(QString());
  // When any dropped file is refused nothing is inserted, not even the readable a.sql, and one
  // message gives the reason.
  editor.edtEditorDropFiles({QString::fromStdString(dir.file("a.sql")), QString::fromStdString(dir.file("b.sql"))});
  EXPECT_EQ(editor.EditorText(), QString());
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("It is UTF-32 text"))) << boxes.texts[0].toStdString();
}

TEST(EditorText, DroppedFilesAreInsertedSortedUnderBanners) {
  zelqo_test::TempDir dir;
  Write(dir.file("b.sql"), "select b;\n");
  Write(dir.file("A.sql"), "select a1;\r\nselect a2;");
  TframeQueryEditor editor;
  // Dropped in the order b then A, the files come out A first, each below its own banner.
  editor.edtEditorDropFiles({QString::fromStdString(dir.file("b.sql")), QString::fromStdString(dir.file("A.sql"))});
  // arg with field width 68 right-aligns the name in 68 characters, padding on the left, so with
  // the six-character ends each banner is 80 wide.
  const QString bannerA = QStringLiteral("/* -- %1 -- */").arg(QStringLiteral("A.sql"), 68);
  const QString bannerB = QStringLiteral("/* -- %1 -- */").arg(QStringLiteral("b.sql"), 68);
  EXPECT_EQ(bannerA.size(), 6 + 68 + 6);
  // A.sql's CRLF breaks come out as LF, and each file's text is followed by a line break and an
  // empty line, adding the break A.sql lacks at its end.
  EXPECT_EQ(editor.edtEditor->text(),
            bannerA + "\nselect a1;\nselect a2;\n\n" + bannerB + "\nselect b;\n\n");
}

TEST(EditorText, InsertReplacesTheSelection) {
  TframeQueryEditor editor;
  editor.edtEditor->setText(QStringLiteral("select X from t"));
  editor.edtEditor->setSelection(0, 7, 0, 8);
  editor.InsertGeneratedSQLAtCursorPos(QStringLiteral("a, b"));
  EXPECT_EQ(editor.edtEditor->text(), QStringLiteral("select a, b from t"));
  editor.edtEditor->setCursorPosition(0, 0);
  // A list goes in one item per line at the caret, with a break after the last so the old text
  // starts on its own line.
  editor.InsertGeneratedSQLAtCursorPos(QStringList{QStringLiteral("-- 1"), QStringLiteral("-- 2")});
  EXPECT_EQ(editor.edtEditor->text(), QStringLiteral("-- 1\n-- 2\nselect a, b from t"));
}

TEST(EditorText, BracketMatchingSkipsStringsAndComments) {
  TframeQueryEditor editor;
  editor.edtEditor->setText(QStringLiteral("select (a + (b)) from t where x = '(y'"));
  // index is the caret column in "select (a + (b)) from t where x = '(y'", whose brackets sit at
  // 7, 12, 14 and 15 and the quoted one at 35. A caret at 16 follows ')' at 15 and matches 7; at
  // 13 it follows '(' at 12 and matches 14; at 36 it follows the quoted '(' and finds nothing.
  const struct {
    int index;
    long bracket, partner;
  } cases[] = {{16, 15, 7}, {7, 7, 15}, {13, 12, 14}, {14, 14, 12}, {3, -1, -1}, {36, -1, -1}};
  for (const auto &c : cases) {
    editor.edtEditor->setCursorPosition(0, c.index);
    const TBracketMatch m = TQueryEditorUtils::FindBlockMatch(editor.edtEditor);
    EXPECT_EQ(m.Bracket, c.bracket) << c.index;
    EXPECT_EQ(m.Partner, c.partner) << c.index;
  }
}

TEST(EditorText, OpenItemsPostNewEditorRequestsAndHideWhenFloating) {
  // Main-window messages go to this queue window, whose queue the test reads; the handle is reset
  // to 0 at the end.
  msg::QueueWindow main;
  SetMainWindowHandle(main.handle());
  ConnectedEditor e;
  TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database database;
  database.Name = QStringLiteral("sales");
  e.editor->BindData(server, database);
  e.editor->LinkData = QStringLiteral("tab_one");
  e.editor->UpdateOpenMenuItems();
  EXPECT_TRUE(e.editor->mniOpenNew_TAB->isVisible());
  {
    // Drains what binding and setup posted so only the two triggered requests are counted.
    msg::Message m;
    while (main.queue().pop(m)) {
    }
  }
  e.editor->mniOpenNew_TAB->trigger();
  e.editor->edtEditor->setText(QStringLiteral("select 1; select 2"));
  // Selects "select 1;", columns 0 to 9, which the linked-window request must carry.
  e.editor->edtEditor->setSelection(0, 0, 0, 9);
  e.editor->mniOpenNew_LinkedWindow->trigger();
  msg::Message m;
  std::vector<std::unique_ptr<TQueryEditorRequest>> requests;
  std::vector<std::int64_t> kinds;
  while (main.queue().pop(m)) {
    if (m.msg != qemsg::WM_MAIN_NEW_QUERY_EDITOR) continue;
    kinds.push_back(m.lParam);
    // take moves the request out of the message, so the vector owns and frees it.
    requests.push_back(m.take<TQueryEditorRequest>());
  }
  ASSERT_EQ(requests.size(), 2u);
  // lParam tells the two requests apart: 0 for the new tab, 1 for the linked window.
  EXPECT_EQ(kinds, (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(requests[0]->ContentType, TQueryEditorRequestContentType::ctScript);
  EXPECT_TRUE(requests[0]->Content.isEmpty());
  EXPECT_EQ(requests[0]->Database->Name, QStringLiteral("sales"));
  EXPECT_EQ(requests[0]->Database->DBID, database.DBID);
  EXPECT_EQ(requests[1]->Content, QStringLiteral("select 1;"));
  EXPECT_EQ(requests[1]->LinkedTo, QStringLiteral("tab_one"));
  EXPECT_EQ(requests[1]->FloatingLeft, -1);
  EXPECT_EQ(requests[1]->FloatingHeight, -1);

  QWidget floating;
  // A frame whose parent is a plain widget rather than a tab counts as floating; the parent owns
  // and deletes it.
  TframeQueryEditor *loose = new TframeQueryEditor(&floating);
  loose->UpdateOpenMenuItems();
  EXPECT_FALSE(loose->mniOpenNew_TAB->isVisible());
  EXPECT_FALSE(loose->mniOpenNew_Window->isVisible());
  SetMainWindowHandle(0);
}

TEST(EditorText, ExportBuildsATransferRequestAndHandsItOver) {
  TframeQueryEditor editor;
  TrdbmsConnectionParams_Server server;
  server.Address = QStringLiteral("db.example");
  TrdbmsConnectionParams_Database database;
  database.Name = QStringLiteral("sales");
  editor.BindData(server, database);
  editor.edtEditor->setText(QStringLiteral("  select * from t  "));
  auto definition = std::make_unique<TSQLTaskDataTransporterDataDefinition>();
  definition->DefinitionName = QStringLiteral("Semicolons");
  // Kept to check that the request points at this very registered definition, not a copy.
  const TSQLTaskDataTransporterDataDefinition *stored = definition.get();
  // DataDefinitions is shared by all tests, so it is cleared before and after.
  DataDefinitions.Clear();
  DataDefinitions.DataDefinitionAdd(std::move(definition));
  // The runner checks the dialog's title and labels, fills it as a user would and accepts it
  // instead of showing it.
  SetParametersDialogRunner([](TfrmParameters &dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export to file"));
    EXPECT_EQ(dialog.liObjectname->text(), QStringLiteral("Insert into tablename"));
    EXPECT_EQ(dialog.liComboBox->text(), QStringLiteral("Data definition"));
    dialog.edtObjectname->setText(QStringLiteral("target"));
    dialog.edtFilename->setText(QStringLiteral("/tmp/out.sql"));
    dialog.edtComboBox->setCurrentIndex(0);
    return int(QDialog::Accepted);
  });
  std::unique_ptr<TSQLTaskDataTransporterRequest> submitted;
  SetWorkspaceTransferSubmitter(
      [&](std::unique_ptr<TSQLTaskDataTransporterRequest> r) { submitted = std::move(r); });
  editor.mniEditor_Export_ToFile_Click(TSQLTaskDataTransporterFormat::tfSQLInsert);
  // Both hooks are reset before any ASSERT can end the test, so a failure does not leave them set
  // for later tests.
  SetParametersDialogRunner(nullptr);
  SetWorkspaceTransferSubmitter(nullptr);
  ASSERT_TRUE(submitted);
  EXPECT_EQ(submitted->RequestHandler, editor.Handle());
  EXPECT_EQ(submitted->Source->TransporterType, TSQLTaskDataTransporterType::ttRawSQL);
  // The surrounding spaces are trimmed from the SQL the request carries.
  EXPECT_EQ(submitted->Source->SQL, QStringLiteral("select * from t"));
  EXPECT_EQ(submitted->Source->Server->Address, QStringLiteral("db.example"));
  EXPECT_EQ(submitted->Source->Database->DBID, database.DBID);
  EXPECT_EQ(submitted->Target->TransporterType, TSQLTaskDataTransporterType::ttFile);
  EXPECT_EQ(submitted->Target->Format, TSQLTaskDataTransporterFormat::tfSQLInsert);
  EXPECT_EQ(submitted->Target->Filename, QStringLiteral("/tmp/out.sql"));
  EXPECT_EQ(submitted->Target->Tablename, QStringLiteral("target"));
  EXPECT_EQ(submitted->Target->DataDefinition, stored);
  submitted.reset();
  DataDefinitions.Clear();
  // Without a submitter the request is simply freed (the sanitizer sees no leak).
  editor.mniEditor_Export_ToFile_Click(TSQLTaskDataTransporterFormat::tfFileNamedBlob);
}

TEST(EditorText, CaretLineAndSelectionGoToTheMainStatusBar) {
  msg::QueueWindow main;
  SetMainWindowHandle(main.handle());
  TframeQueryEditor editor;
  editor.edtEditor->setText(QStringLiteral("select 1\nfrom t"));
  // Selects "from" on the second line, leaving the caret at line index 1, column 4.
  editor.edtEditor->setSelection(1, 0, 1, 4);
  msg::Message m;
  while (main.queue().pop(m)) {
  }
  editor.UpdateSQLEplorerStatusBar();
  std::vector<std::pair<std::uint64_t, std::int64_t>> seen;
  while (main.queue().pop(m))
    if (m.msg == qemsg::WM_MAIN_STATUSBAR) seen.emplace_back(m.wParam, m.lParam);
  SetMainWindowHandle(0);
  const std::vector<std::pair<std::uint64_t, std::int64_t>> expected{{0, 5}, {1, 2}, {2, 4}};
  EXPECT_EQ(seen, expected);
}

TEST(EditorText, ASelectionThatTypingReplacesLeavesNothingSelectedInTheStatusBar) {
  msg::QueueWindow main;
  SetMainWindowHandle(main.handle());
  TframeQueryEditor editor;
  editor.show();  // Scintilla tells of changes as it paints
  editor.edtEditor->setText(QStringLiteral("select 'été'"));
  std::int64_t selected = -1;
  // Drains the queue and keeps the last selection count seen, starting at -1 so a missing message
  // shows.
  const auto lastSelected = [&] {
    msg::Message m;
    while (main.queue().pop(m))
      if (m.msg == qemsg::WM_MAIN_STATUSBAR && m.wParam == 2) selected = m.lParam;
    return selected;
  };
  editor.edtEditor->selectAll();
  QCoreApplication::processEvents();
  // "select 'été'" is 12 characters but 14 UTF-8 bytes, as each é takes two.
  EXPECT_EQ(lastSelected(), 12) << "characters, not bytes";
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QCoreApplication::sendEvent(editor.edtEditor, &press);
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.edtEditor->text(), QStringLiteral("x"));
  // Typing over the selection replaces it, and the status bar must hear that nothing is selected
  // any more.
  EXPECT_EQ(lastSelected(), 0);
  SetMainWindowHandle(0);
}

TEST(EditorText, DesktopRecordRoundTrip) {
  TframeQueryEditor *docked;
  QTabWidget tabs;
  docked = new TframeQueryEditor;
  // addTab gives the tab widget ownership, so the frame is deleted with it.
  tabs.addTab(docked, QStringLiteral("t"));
  docked->LinkData = QStringLiteral("tab_zedera_X");
  docked->edtEditor->setText(QStringLiteral("select 'ä'"));
  TQueryEditorDesktopData data;
  docked->GetDesktopInfo(data);
  // A docked frame records no position or size, -1 each, and stores the text as UTF-8 bytes.
  EXPECT_FALSE(data.Floating);
  EXPECT_EQ(data.Left, -1);
  EXPECT_EQ(data.Height, -1);
  EXPECT_EQ(data.LinkedTo, QStringLiteral("tab_zedera_X"));
  EXPECT_TRUE(data.Modified);
  EXPECT_EQ(data.Data, QStringLiteral("select 'ä'").toUtf8());

  TframeQueryEditor restored;
  // Restoring with modified true and a file name brings back the unsaved state and its mark.
  restored.RestoreDesktopFromStream(data.Data, true, QStringLiteral("/tmp/a.sql"));
  EXPECT_EQ(restored.edtEditor->text(), QStringLiteral("select 'ä'"));
  EXPECT_TRUE(restored.edtEditor->isModified());
  EXPECT_TRUE(restored.ModifiedMarkShown());
  EXPECT_EQ(restored.FullEditorFileName(), QStringLiteral("/tmp/a.sql"));

  QWidget window;
  window.setGeometry(10, 20, 300, 200);
  // Parented to a plain window, the frame reports itself floating with the window's 300 by 200
  // size.
  TframeQueryEditor *floating = new TframeQueryEditor(&window);
  TQueryEditorDesktopData loose;
  floating->GetDesktopInfo(loose);
  EXPECT_TRUE(loose.Floating);
  EXPECT_EQ(loose.Width, 300);
  EXPECT_EQ(loose.Height, 200);
}


// Every key the editor's menu shows, pressed the way a user presses it: to the focused
// text area, through the application's shortcut handling. Ctrl+S saves like the
// tool-bar button.
TEST(EditorText, EveryMenuKeyActsInTheFocusedTextArea) {
  zelqo_test::TempDir dir;
  const QString saved = QString::fromStdString(dir.file("keys.sql"));
  // Ctrl+S on an unnamed editor asks for a name, and this dialog answers with saved.
  auto previousDialog = TframeQueryEditor::SetFileDialog([&](QWidget *, bool) { return saved; });
  msg::QueueWindow main;
  SetMainWindowHandle(main.handle());
  // Drains the queue, freeing each new-editor request through take, and returns their kinds.
  auto newEditorRequests = [&] {
    std::vector<std::int64_t> kinds;
    msg::Message m;
    while (main.queue().pop(m))
      if (m.msg == qemsg::WM_MAIN_NEW_QUERY_EDITOR) {
        kinds.push_back(m.lParam);
        m.take<TQueryEditorRequest>();
      }
    return kinds;
  };

  const QString sql = QStringLiteral("select 1 from t");
  struct Case {
    const char *name;
    int key;
    Qt::KeyboardModifiers mods;
    std::function<void(ConnectedEditor &)> check;
  };
  const std::vector<Case> cases = {
      {"Ctrl+X", Qt::Key_X, Qt::ControlModifier,
       [&](ConnectedEditor &e) {
         EXPECT_EQ(e.editor->edtEditor->text(), QStringLiteral(" 1 from t"));
         EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select"));
       }},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier,
       [&](ConnectedEditor &e) {
         EXPECT_EQ(e.editor->edtEditor->text(), sql);
         EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select"));
       }},
      {"Ctrl+V", Qt::Key_V, Qt::ControlModifier,
       [&](ConnectedEditor &e) { EXPECT_EQ(e.editor->edtEditor->text(), QStringLiteral("pasted 1 from t")); }},
      {"Ctrl+F", Qt::Key_F, Qt::ControlModifier,
       [&](ConnectedEditor &e) {
         // The find box opens in find mode with the selected word as its search text.
         EXPECT_TRUE(e.editor->FindReplace()->IsDisplayed());
         EXPECT_EQ(e.editor->FindReplace()->Params().FindReplaceMode, moFind);
         EXPECT_EQ(e.editor->FindReplace()->edtFindWhat->currentText(), QStringLiteral("select"));
       }},
      {"Ctrl+H", Qt::Key_H, Qt::ControlModifier,
       [&](ConnectedEditor &e) {
         EXPECT_TRUE(e.editor->FindReplace()->IsDisplayed());
         EXPECT_EQ(e.editor->FindReplace()->Params().FindReplaceMode, moReplace);
       }},
      {"F5", Qt::Key_F5, Qt::NoModifier,
       [&](ConnectedEditor &e) {
         // F5 sends one query-execution request to the worker and marks the editor running; F8
         // below sends a script-execution request instead.
         auto request = e.worker.Next<TrdbmsSQLIPCQueryExecution>(sqlmsg::WM_SQLIPC_QUERY_EXECUTION);
         EXPECT_TRUE(request);
         EXPECT_TRUE(e.editor->Running());
       }},
      {"F8", Qt::Key_F8, Qt::NoModifier,
       [&](ConnectedEditor &e) {
         auto request = e.worker.Next<TrdbmsSQLIPCScriptExecution>(sqlmsg::WM_SQLIPC_SCRIPT_EXECUTION);
         EXPECT_TRUE(request);
         EXPECT_TRUE(e.editor->Running());
       }},
      {"Ctrl+W", Qt::Key_W, Qt::ControlModifier,
       [&](ConnectedEditor &e) {
         // Ctrl+W asks for a linked window, kind 1, and Ctrl+T for a tab, kind 0; neither changes
         // the text.
         EXPECT_EQ(newEditorRequests(), std::vector<std::int64_t>{1});
         EXPECT_EQ(e.editor->edtEditor->text(), sql);
       }},
      {"Ctrl+T", Qt::Key_T, Qt::ControlModifier,
       [&](ConnectedEditor &e) {
         EXPECT_EQ(newEditorRequests(), std::vector<std::int64_t>{0});
         EXPECT_EQ(e.editor->edtEditor->text(), sql);  // no lines swapped
       }},
      {"Ctrl+S", Qt::Key_S, Qt::ControlModifier,
       [&](ConnectedEditor &e) {
         // Ctrl+S writes the unnamed editor's text to the chosen file, takes that name and clears
         // the mark.
         EXPECT_EQ(ReadAll(saved.toStdString()), sql.toUtf8());
         EXPECT_EQ(e.editor->FullEditorFileName(), saved);
         EXPECT_FALSE(e.editor->ModifiedMarkShown());
         EXPECT_EQ(e.editor->edtEditor->text(), sql);
       }},
  };
  // Each key gets a fresh editor, so one key's effects cannot reach the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ConnectedEditor e;
    // Shown and activated, since window shortcuts fire only in the active window.
    e.tabs.show();
    e.tabs.activateWindow();
    e.editor->edtEditor->setText(sql);
    e.editor->edtEditor->setSelection(0, 0, 0, 6);  // "select"
    // Set fresh each time so Ctrl+V pastes a known text and Ctrl+X and Ctrl+C can be seen to
    // overwrite it.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    e.editor->edtEditor->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(e.editor->edtEditor->hasFocus());
    newEditorRequests();
    // The key goes to whichever widget has focus, through Qt's shortcut handling, as a real key
    // press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key), c.mods);
    Pump();
    c.check(e);
  }
  SetMainWindowHandle(0);
  TframeQueryEditor::SetFileDialog(previousDialog);
}

}  // namespace
