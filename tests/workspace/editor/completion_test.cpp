// The word helpers of the query editor and the completion pop-up, on a real
// QsciScintilla.
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include "editor/QueryEditor.Utils.h"
#include "editor/frm.autocomplete.h"
#include "looks/dm.Images.h"

namespace {

// Delivers the queued DeferredDelete events, so that forms whose closing queued their deletion are
// destroyed now. The tests then check that their QPointer has gone null.
void FreeClosedForms() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Sends the press and the matching release with sendEvent. Both are handled before the call
// returns, so no event loop and no keyboard focus are needed.
void KeyClick(QWidget *aWidget, int aKey, const QString &aText = QString()) {
  QKeyEvent press(QEvent::KeyPress, aKey, Qt::NoModifier, aText);
  QCoreApplication::sendEvent(aWidget, &press);
  QKeyEvent release(QEvent::KeyRelease, aKey, Qt::NoModifier, aText);
  QCoreApplication::sendEvent(aWidget, &release);
}

// Types one character at a time. The key code is the upper-case character's code (for example, 'o'
// sends Qt::Key_O, because Qt's letter keys equal the upper-case Latin code points), while the
// event text keeps the character as typed.
void KeyClicks(QWidget *aWidget, const QString &aText) {
  for (QChar c : aText) KeyClick(aWidget, c.toUpper().unicode(), QString(c));
}

TEST(QueryEditorUtils, CurrentInputOfALine) {
  // start is the 1-based column of the word's first character. For example, "cu" begins at 0-based
  // index 14 of "select * from cu", so start is 15.
  struct Case {
    const char *name;
    QString line;
    int caret;  // characters before the caret
    QString input;
    int start;
  };
  // The word must include a character before the caret: caret 0 in front of "abc" gives nothing,
  // while a caret inside "customer" (at 17, the word spanning 14..21) returns the whole word.
  // Letters outside ASCII, digits and '_', '@', '$' and '#' are word characters. A period, blank,
  // quote or tab ends a word, and a caret past the line's end yields nothing.
  const Case cases[] = {
      {"end of a word at the line end", "select * from cu", 16, "cu", 15},
      {"middle of a word takes all of it", "select * from customer where", 17, "customer", 15},
      {"right after a period", "select c. from customer c", 9, "", 0},
      {"alias before the period is a word", "select c.na", 11, "na", 10},
      {"caret after a blank", "select ", 7, "", 0},
      {"first column", "abc", 0, "", 0},
      {"past the line end", "ab", 5, "", 0},
      {"word characters", "x = @v_$#1", 10, "@v_$#1", 5},
      {"letters outside ASCII", "from Stra\u00DFe", 10, QStringLiteral("Stra\u00DFe"), 6},
      {"quote breaks the word", "\"ord", 4, "ord", 2},
      {"tab breaks the word", "\tord", 4, "ord", 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to -1 so that a call that never writes start fails every case, including those that
    // expect 0.
    int start = -1;
    EXPECT_EQ(TQueryEditorUtils::GetCurrentInput(c.line, c.caret, start), c.input);
    EXPECT_EQ(start, c.start);
  }
}

// GetPreviousToken skips back over ", " to reach "a", and at the end of "orders" it returns that
// word. A caret at 0, a caret past the end (3 on "ab") and an empty line all give an empty string.
// IsNumeric accepts only ASCII digits, leading zeros included; an empty string, a sign or a letter
// makes it false.
TEST(QueryEditorUtils, PreviousTokenAndNumbers) {
  EXPECT_EQ(TQueryEditorUtils::GetPreviousToken(QStringLiteral("select a, "), 10), QStringLiteral("a"));
  EXPECT_EQ(TQueryEditorUtils::GetPreviousToken(QStringLiteral("from orders"), 11), QStringLiteral("orders"));
  EXPECT_EQ(TQueryEditorUtils::GetPreviousToken(QStringLiteral("from orders"), 0), QString());
  EXPECT_EQ(TQueryEditorUtils::GetPreviousToken(QStringLiteral("ab"), 3), QString());
  EXPECT_EQ(TQueryEditorUtils::GetPreviousToken(QString(), 0), QString());
  EXPECT_TRUE(TQueryEditorUtils::IsNumeric(QStringLiteral("0123")));
  EXPECT_FALSE(TQueryEditorUtils::IsNumeric(QString()));
  EXPECT_FALSE(TQueryEditorUtils::IsNumeric(QStringLiteral("12a")));
  EXPECT_FALSE(TQueryEditorUtils::IsNumeric(QStringLiteral("-1")));
  EXPECT_FALSE(TQueryEditorUtils::IsNumeric(QStringLiteral("\u0661")));  // Arabic-Indic one
}

TEST(QueryEditorUtils, CaretAndTextIndexOnTheEditor) {
  // setUtf8 makes Scintilla store the text as UTF-8, so "été" takes more bytes than characters.
  // This checks that the helpers count characters, not bytes.
  QsciScintilla editor;
  editor.setUtf8(true);
  // LF line ends in the editor; the worker counts each as CR LF.
  editor.setText(QStringLiteral("select *\nfrom orders o\n\n-- \u00E9t\u00E9\nwhere o.cust"));
  editor.setCursorPosition(4, 12);
  int line = -1, column = -1;
  TQueryEditorUtils::CaretLineColumn(&editor, line, column);
  EXPECT_EQ(line, 4);
  EXPECT_EQ(column, 12);
  int start = 0;
  EXPECT_EQ(TQueryEditorUtils::GetCurrentInput(&editor, start), QStringLiteral("cust"));
  // The 'c' of "cust" is at 0-based index 8 of its line, so the 1-based start is 9.
  EXPECT_EQ(start, 9);
  // The empty third line still counts, which gives five lines.
  const QStringList lines = TQueryEditorUtils::EditorLines(&editor);
  ASSERT_EQ(lines.size(), 5);
  // 8 + 2, 13 + 2, 0 + 2, 6 + 2, then the column of "cust" on line 5.
  const int index = TQueryEditorUtils::TextIndex(lines, line, start - 1);
  // TextIndex takes a 0-based column, hence start - 1 = 8. The four earlier lines add up to 35, so
  // the word begins at 43 in the text joined with CR LF. "-- été" counts as 6, the same as its
  // QString length, and not as its UTF-8 byte length.
  EXPECT_EQ(index, 10 + 15 + 2 + 8 + 8);
  EXPECT_EQ(lines.join(QStringLiteral("\r\n")).mid(index, 4), QStringLiteral("cust"));

  // A character outside the basic plane is two UTF-16 units but one Scintilla index.
  editor.setText(QStringLiteral("x\U0001D400 ab"));
  editor.setCursorPosition(0, 5);
  TQueryEditorUtils::CaretLineColumn(&editor, line, column);
  // The column is given in UTF-16 units: 'x' counts 1, the pair counts 2, then the blank, 'a' and
  // 'b' bring it to 6. The word start 5 is the 1-based column of 'a' in the same units.
  EXPECT_EQ(column, 6);
  EXPECT_EQ(TQueryEditorUtils::GetCurrentInput(&editor, start), QStringLiteral("ab"));
  EXPECT_EQ(start, 5);
}

TEST(QueryEditorUtils, SelectOnLineSelectsExactlyTheWord) {
  QsciScintilla editor;
  editor.setUtf8(true);
  editor.setText(QStringLiteral("one\n\u00E9 customer x"));
  // The arguments are the 0-based line, then a 0-based UTF-16 column and a length. 'c' is at
  // column 2 of "é customer x" even though 'é' is two bytes in the editor.
  TQueryEditorUtils::SelectOnLine(&editor, 1, 2, 8);
  EXPECT_EQ(editor.selectedText(), QStringLiteral("customer"));
  editor.replaceSelectedText(QStringLiteral("orders"));
  EXPECT_EQ(editor.text(), QStringLiteral("one\n\u00E9 orders x"));
  // A range past the end is cut at the line's end.
  TQueryEditorUtils::SelectOnLine(&editor, 1, 9, 50);
  EXPECT_EQ(editor.selectedText(), QStringLiteral("x"));
}

// ------------------------------------------------------------------ pop-up

TrdbmsSQLIPCCompletionTableList Tables(std::initializer_list<std::pair<const char *, TSQLObjectType>> aItems) {
  // Each entry is a heap object held by unique_ptr. The list is returned by move, and only the
  // name and object type are filled in.
  TrdbmsSQLIPCCompletionTableList list;
  for (const auto &[name, type] : aItems) {
    auto table = std::make_unique<TrdbmsSQLIPCCompletionTable>();
    table->TableName = QString::fromUtf8(name);
    table->ObjectType = type;
    list.push_back(std::move(table));
  }
  return list;
}

struct FieldSpec {
  const char *name, *type;
  bool required, pk;
};
TrdbmsSQLIPCCompletionFieldList Fields(std::initializer_list<FieldSpec> aItems) {
  TrdbmsSQLIPCCompletionFieldList list;
  // FieldPosition numbers the fields 0, 1, 2… in the order they are given, which is the worker's
  // order the pop-up is expected to keep.
  int position = 0;
  for (const auto &spec : aItems) {
    auto field = std::make_unique<TrdbmsSQLIPCCompletionField>();
    field->FieldName = QString::fromUtf8(spec.name);
    field->FieldDataType = QString::fromUtf8(spec.type);
    field->FieldRequired = spec.required;
    field->FieldIsPK = spec.pk;
    field->FieldPosition = position++;
    list.push_back(std::move(field));
  }
  return list;
}

// Reads the display strings of the rows listed right now. These reflect the search-box filter and
// any quotes added around names.
QStringList Shown(const TfrmAutoComplete &aForm) {
  QStringList names;
  for (int i = 0; i < aForm.Count(); ++i) names << aForm.lbAutocompleteData(i);
  return names;
}

// Counts the calls and keeps the arguments of the last one. The lambda captures this, so a
// Selection must outlive every form that holds its handler.
struct Selection {
  int calls = 0;
  QString text;
  int start = -1, length = -1;
  TNotifyAutocompleteSelection Handler() {
    return [this](QObject *, const QString &aText, int aStart, int aLength) {
      ++calls;
      text = aText;
      start = aStart;
      length = aLength;
    };
  }
};

// The expected order is case-insensitive and ignores the added quotes: archive, customers, order
// items, orders, v_big_orders. "order items" comes before "orders" because a blank sorts before
// 's'.
TEST(AutoComplete, TablesFilterCaseInsensitivelyAndSortByName) {
  const auto tables = Tables({{"Orders", TSQLObjectType::otUserTable},
                              {"customers", TSQLObjectType::otUserTable},
                              {"order items", TSQLObjectType::otUserTable},
                              {"v_BIG_orders", TSQLObjectType::otUserView},
                              {"Archive", TSQLObjectType::otUserTable}});
  QPointer<TfrmAutoComplete> form = ShowAutoCompleteTables(10, 20, QString(), 0, tables, nullptr);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->pos(), QPoint(10, 20));
  EXPECT_EQ(form->size(), QSize(284, 329));
  EXPECT_EQ(Shown(*form), QStringList({"Archive", "customers", "\"order items\"", "Orders", "v_BIG_orders"}));
  EXPECT_EQ(form->ItemIndex(), 0);

  // The filter is a case-insensitive substring match, since "v_BIG_orders" matches "ORD" without
  // starting with it, and each change of filter puts the selection back on row 0.
  KeyClicks(form->edtSearchBox, QStringLiteral("ORD"));
  EXPECT_EQ(Shown(*form), QStringList({"\"order items\"", "Orders", "v_BIG_orders"}));
  EXPECT_EQ(form->ItemIndex(), 0);
  // Blanks around the search text are ignored. A filter that matches nothing leaves the list empty
  // with ItemIndex -1.
  form->edtSearchBox->setText(QStringLiteral("  big "));
  EXPECT_EQ(Shown(*form), QStringList({"v_BIG_orders"}));
  form->edtSearchBox->setText(QStringLiteral("zzz"));
  EXPECT_EQ(form->Count(), 0);
  EXPECT_EQ(form->ItemIndex(), -1);
  // Closing the form leads to its deletion once deferred deletes run, which leaves the QPointer
  // null.
  form->close();
  FreeClosedForms();
  EXPECT_TRUE(form.isNull());
}

TEST(AutoComplete, ColumnsKeepTheWorkersOrderAndTheCurrentInputFilters) {
  // "*" with an empty type stands for all columns. The flags of order_id mark it required and the
  // primary key.
  const auto fields = Fields({{"*", "", false, false},
                              {"order_id", "int4", true, true},
                              {"customer", "text", false, false},
                              {"ordered_at", "timestamp", false, false}});
  // The current input "ord" with start 7 goes into the search box, which filters the list straight
  // away.
  QPointer<TfrmAutoComplete> form = ShowAutoCompleteFields(0, 0, QStringLiteral("ord"), 7, fields, nullptr);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->edtSearchBox->text(), QStringLiteral("ord"));
  EXPECT_EQ(Shown(*form), QStringList({"order_id", "ordered_at"}));
  // The pop-up keeps copies: the answer may go.
  EXPECT_NE(form->lbAutocompleteDataObject(0)->Field, fields[1].get());
  form->close();
  FreeClosedForms();
}

TEST(AutoComplete, EmptyListShowsNothing) {
  // With nothing to list, no form is made and nullptr comes back, for tables and columns alike.
  EXPECT_EQ(ShowAutoCompleteTables(0, 0, QString(), 0, TrdbmsSQLIPCCompletionTableList(), nullptr), nullptr);
  EXPECT_EQ(ShowAutoCompleteFields(0, 0, QString(), 0, TrdbmsSQLIPCCompletionFieldList(), nullptr), nullptr);
}

TEST(AutoComplete, KeysMoveWithinTheListChooseAndClose) {
  const auto tables = Tables({{"a", TSQLObjectType::otUserTable},
                              {"b", TSQLObjectType::otUserTable},
                              {"c d", TSQLObjectType::otUserTable}});
  Selection chosen;
  QPointer<TfrmAutoComplete> form = ShowAutoCompleteTables(0, 0, QString(), 0, tables, chosen.Handler());
  ASSERT_TRUE(form);
  // Up at the first row stays at 0. Three Downs from row 0 stop at the last row, 2.
  KeyClick(form->edtSearchBox, Qt::Key_Up);
  EXPECT_EQ(form->ItemIndex(), 0);
  KeyClick(form->edtSearchBox, Qt::Key_Down);
  KeyClick(form->edtSearchBox, Qt::Key_Down);
  KeyClick(form->edtSearchBox, Qt::Key_Down);
  EXPECT_EQ(form->ItemIndex(), 2);
  KeyClick(form->edtSearchBox, Qt::Key_Up);
  EXPECT_EQ(form->ItemIndex(), 1);
  KeyClick(form->edtSearchBox, Qt::Key_Down);
  EXPECT_EQ(form->edtSearchBox->text(), QString());  // no arrow reached the box
  // Return calls the handler once. The form goes away after choosing, as the QPointer check below
  // shows. Start 0 and length 0 come from the empty current input at 0.
  KeyClick(form->edtSearchBox, Qt::Key_Return);
  EXPECT_EQ(chosen.calls, 1);
  EXPECT_EQ(chosen.text, QStringLiteral("\"c d\""));  // a name with a blank comes quoted
  EXPECT_EQ(chosen.start, 0);
  EXPECT_EQ(chosen.length, 0);
  FreeClosedForms();
  EXPECT_TRUE(form.isNull());

  // Escape closes without choosing.
  form = ShowAutoCompleteTables(0, 0, QStringLiteral("b"), 3, tables, chosen.Handler());
  KeyClick(form->edtSearchBox, Qt::Key_Escape);
  FreeClosedForms();
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(chosen.calls, 1);

  // Enter with nothing listed chooses nothing; the length is the current input's.
  form = ShowAutoCompleteTables(0, 0, QStringLiteral("b"), 3, tables, chosen.Handler());
  // With "b" at start 3 the filter leaves only "b". SelectItem reports that row, and the length is
  // 1, the length of "b".
  form->SelectItem();
  EXPECT_EQ(chosen.calls, 2);
  EXPECT_EQ(chosen.text, QStringLiteral("b"));
  EXPECT_EQ(chosen.start, 3);
  EXPECT_EQ(chosen.length, 1);
  // "none" filters the list down to nothing, so Enter closes the form without calling the handler.
  form->edtSearchBox->setText(QStringLiteral("none"));
  KeyClick(form->edtSearchBox, Qt::Key_Enter);
  EXPECT_EQ(chosen.calls, 2);
  FreeClosedForms();
  EXPECT_TRUE(form.isNull());
}

TEST(AutoComplete, DoubleClickChoosesTheSelectedItem) {
  const auto tables = Tables({{"a", TSQLObjectType::otUserTable}, {"b", TSQLObjectType::otUserTable}});
  Selection chosen;
  QPointer<TfrmAutoComplete> form = ShowAutoCompleteTables(0, 0, QString(), 0, tables, chosen.Handler());
  // Selects the second row; the double-click handler then chooses whatever row is selected.
  form->SetItemIndex(1);
  form->lbAutocompleteDblClick();
  EXPECT_EQ(chosen.text, QStringLiteral("b"));
  FreeClosedForms();
  EXPECT_TRUE(form.isNull());
}

// Paints one 200×15 row into a black image through the form's own draw handler, so any pixel left
// black was not painted.
QImage DrawRow(TfrmAutoComplete &aForm, int aRow, bool aSelected) {
  QImage image(200, 15, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  aForm.lbAutocompleteDrawItem(&painter, QRect(0, 0, 200, 15), aRow, aSelected);
  return image;
}

// Draws the expected icon onto a square of the row's background and compares only the top 15 rows,
// because the row is 15 pixels high while the icon is 16.
bool SameIcon(const QImage &aRow, int aIndex, const QColor &aBack) {
  QImage expected(16, 16, QImage::Format_RGB32);
  expected.fill(aBack);
  QPainter(&expected).drawPixmap(0, 0, dmImages->imgSQLObjectType.Pixmap(aIndex));
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 16; ++x)
      if (aRow.pixel(x, y) != expected.pixel(x, y)) return false;
  return true;
}

// Scans from column aFromX rightward; 18 skips the 16-pixel icon.
bool HasColour(const QImage &aImage, const QColor &aColour, int aFromX) {
  for (int y = 0; y < aImage.height(); ++y)
    for (int x = aFromX; x < aImage.width(); ++x)
      if (aImage.pixelColor(x, y) == aColour) return true;
  return false;
}

TEST(AutoComplete, RowsDrawKindIconTextAndGreyType) {
  TdmImages images;
  // The long runs of 'W' make the name and the type wide enough for their text colours to show
  // right of the icon.
  const auto fields = Fields({{"id", "int4", true, true}, {"WWWWWW", "WWWWWWWWWWWW", false, false}});
  QPointer<TfrmAutoComplete> form = ShowAutoCompleteFields(0, 0, QString(), 0, fields, nullptr);
  const QColor base = form->lbAutocomplete->palette().color(QPalette::Base);

  const QImage pk = DrawRow(*form, 0, true);
  EXPECT_EQ(pk.pixelColor(199, 0), QColor(166, 210, 255));  // selected background
  // A primary-key column gets oiColumnPK, drawn over the selected background.
  EXPECT_TRUE(SameIcon(pk, oiColumnPK, QColor(166, 210, 255)));
  const QImage column = DrawRow(*form, 1, false);
  EXPECT_EQ(column.pixelColor(199, 14), base);
  EXPECT_TRUE(SameIcon(column, oiColumn, base));
  // The name is drawn in dark grey (48,48,48) and the type in a lighter grey (144,144,144).
  EXPECT_TRUE(HasColour(column, QColor(48, 48, 48), 18));
  EXPECT_TRUE(HasColour(column, QColor(144, 144, 144), 18));
  form->close();

  // The expected icons by kind: a user table gives oiTable, a system view oiView, a sequence
  // oiSequence, and an index none at all.
  const auto tables = Tables({{"t", TSQLObjectType::otUserTable},
                              {"u", TSQLObjectType::otSystemView},
                              {"v", TSQLObjectType::otSequence},
                              {"w", TSQLObjectType::otIndexName}});
  form = ShowAutoCompleteTables(0, 0, QString(), 0, tables, nullptr);
  EXPECT_TRUE(SameIcon(DrawRow(*form, 0, false), oiTable, base));
  EXPECT_TRUE(SameIcon(DrawRow(*form, 1, false), oiView, base));
  EXPECT_TRUE(SameIcon(DrawRow(*form, 2, false), oiSequence, base));
  const QImage none = DrawRow(*form, 3, false);  // an index has no picture here
  // The pixel at (8,7) lies inside the icon's area, and it keeps the base colour.
  EXPECT_EQ(none.pixelColor(8, 7), base);
  form->close();
  FreeClosedForms();
}

}  // namespace
