#pragma once
// The script generator window: the user ticks tables of one schema and the parts
// of their DDL, previews the script (made in the background, on a connection of
// its own) and finishes by opening it in a new query editor of the main window.
//
// The background task talks to the window only through its message handle: when
// the window closes first, the task is told to stop and whatever it posts later
// is dropped by the messaging layer.
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>

#include "messaging/msg.h"
#include "metadata/SQL.Types.h"
#include "sqlgen/rdbms.ScriptGenerator.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QsciScintilla;
class TObjectBrowserNodeData;
class TrdbmsConnection;
namespace msg {
class QtWindow;
}

inline constexpr std::uint32_t WM_SCRIPT_GENERATED = msg::WM_USER + 0x001;  // 0x401
inline constexpr std::uint32_t WM_SCRIPT_PROGRESS = msg::WM_USER + 0x002;   // 0x402

class TfrmScriptTable : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmScriptTable(QWidget *aParent = nullptr);
  ~TfrmScriptTable() override;

  // Fills the table list for a schema's tables folder or one user table, reading
  // the tables again from the server; other nodes add nothing. Server errors reach
  // the caller. The node is not kept: the window works on copies of its settings.
  void Bind(TObjectBrowserNodeData *aNodeData);
  // Adds ticked tables to the list.
  void AddTables(const QStringList &aNames);

  void btnScriptPreviewClick();
  void btnGoBackClick();
  void btnFinishClick();
  // 0 unticks every table, 1 ticks every table, 2 flips every tick.
  void mniTableSelectAllClick(int aTag);
  void edtScriptOptionTable_DropPropertiesChange();

  // The ticked tables in list order.
  QStringList SelectedTables() const;
  TrdbmsCreateTableParts SelectedParts() const;
  const QString &GeneratedScript() const { return fGeneratedScript; }
  bool Generating() const { return fTask != nullptr; }
  msg::WindowHandle Handle() const;

  QStackedWidget *cpGenerator = nullptr;
  QWidget *cardScriptParameters = nullptr;
  QWidget *cardScriptPreview = nullptr;
  QListWidget *edtTableList = nullptr;
  QMenu *pmTableList = nullptr;
  QCheckBox *edtCollatePerTable = nullptr;
  QComboBox *edtTableNaming = nullptr;
  QCheckBox *edtScriptOptionTable_Drop = nullptr;
  QCheckBox *edtScriptOptionTable_Create = nullptr;
  QCheckBox *edtScriptOptionTablePK_Drop = nullptr;
  QCheckBox *edtScriptOptionTablePK_Create = nullptr;
  QCheckBox *edtScriptOptionTableIX_Drop = nullptr;
  QCheckBox *edtScriptOptionTableIX_Create = nullptr;
  QPushButton *btnScriptPreview = nullptr;
  QWidget *pnlGenerating = nullptr;
  QProgressBar *pgGenerating = nullptr;
  QsciScintilla *edtSQLPreview = nullptr;
  QPushButton *btnGoBack = nullptr;
  QPushButton *btnFinish = nullptr;

 private:
  struct TTask;
  void BuildForm();
  void DoGenerateScript(TScriptTableGenerateOptions aOptions, QStringList aTables);
  void HandleMessage(msg::Message &aMessage);
  void ShowScript(const QString &aScript);

  msg::QtWindow *fWindow = nullptr;
  // Never connected: the settings every preview copies its connection from.
  std::unique_ptr<TrdbmsConnection> fConnection;
  QString fSchemaName;
  QString fObjectName;
  TRDBMSScopeKind fScopeKind = TRDBMSScopeKind::skUnknown;
  TSQLObjectType fObjectType = TSQLObjectType::otNotApplicable;
  QString fGeneratedScript;
  std::shared_ptr<TTask> fTask;  // the running preview, if any
};

// Opens a new script generator for the node, centred over aOwner's window and kept above
// it; it frees itself when closed (or with that window).
TfrmScriptTable *ShowScriptGenerator(TObjectBrowserNodeData *aNodeData, QWidget *aOwner = nullptr);
