// The object browser's transfers between a table and a file, and the database commands
// that no menu offers yet (register, clone).
#include "app/application.dialogs.h"
#include "browser/frame.objectbrowser.h"
#include "browser/frame.objectbrowser.internal.h"
#include "connection/rdbms.connection.parameters.h"
#include "dialogs/SQL.Tasks.dialogs.h"
#include "dialogs/frm.connection.settings.h"
#include "dialogs/frm.modal.h"
#include "messaging/msg.qt.h"
#include "records/classes.FrameRequest.h"
#include "records/main.window.messages.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"
#include "transferwindows/workspace.transfers.h"
#include "transporter/SQL.Tasks.DataTransporter.h"

using namespace objectbrowser;
using TF = TSQLTaskDataTransporterFormat;
using TT = TSQLTaskDataTransporterType;

namespace {

// One side of a transfer that reads or writes a table of aConnection's database: the
// settings are copies with their identifiers, the server without its database list.
std::unique_ptr<TSQLTaskDataTransporterParameters> TableSide(const TrdbmsConnection &aConnection,
                                                             const QString &aSchemaName, const QString &aTableName) {
  auto side = std::make_unique<TSQLTaskDataTransporterParameters>();
  side->TransporterType = TT::ttConnection;
  side->Format = TF::tfConnectionTable;
  side->Server->Assign(aConnection.Server(), /*aAssignID=*/true, /*aIncludeDatabases=*/false);
  side->Database->Assign(aConnection.Database(), /*aAssignID=*/true);
  side->SchemaName = aSchemaName;
  side->Tablename = aTableName;
  return side;
}

}  // namespace

msg::WindowHandle TframeObjectBrowser::Handle() const { return fWindow ? fWindow->handle() : 0; }

void TframeObjectBrowser::HandleMessage(msg::Message &aMessage) {
  if (aMessage.msg != WM_DATATRANSPORTER_RESPONSE) return;
  auto response = aMessage.take<TSQLTaskDataTransporterResponse>();
  if (!response) return;
  try {
    TransporterResponse(std::move(response));
  } catch (const std::exception &e) {
    ShowError(ErrorText(e));
  }
}

void TframeObjectBrowser::NewTransferRequest(std::unique_ptr<TSQLTaskDataTransporterParameters> aSource,
                                             std::unique_ptr<TSQLTaskDataTransporterParameters> aTarget) {
  auto request = std::make_unique<TSQLTaskDataTransporterRequest>();
  request->RequestHandler = Handle();
  request->Source = std::move(aSource);
  request->Target = std::move(aTarget);
  // The request belongs to the transfer side from here (and may already be running on
  // another thread), so nothing of it is handed back.
  SubmitWorkspaceTransfer(std::move(request));
}

void TframeObjectBrowser::NewExportRequest(const TrdbmsConnection &aConnection, TSQLTaskDataTransporterFormat aFormat,
                                           const QString &aSchemaName, const QString &aTableName,
                                           const QString &aFileName,
                                           const TSQLTaskDataTransporterDataDefinition *aDataDefinition,
                                           const QString &aInsertIntoTable) {
  auto target = TransferFileSide(aFormat, aFileName, aDataDefinition);
  // INSERT statements need the name of the table they insert into.
  target->Tablename = aInsertIntoTable;
  NewTransferRequest(TableSide(aConnection, aSchemaName, aTableName), std::move(target));
}

void TframeObjectBrowser::NewImportRequest(const TrdbmsConnection &aConnection, TSQLTaskDataTransporterFormat aFormat,
                                           const QString &aFileName, const QString &aSchemaName,
                                           const QString &aTableName,
                                           const TSQLTaskDataTransporterDataDefinition *aDataDefinition) {
  NewTransferRequest(TransferFileSide(aFormat, aFileName, aDataDefinition),
                     TableSide(aConnection, aSchemaName, aTableName));
}

void TframeObjectBrowser::TransporterResponse(std::unique_ptr<TSQLTaskDataTransporterResponse> aResponse) {
  if (!aResponse->Success) {
    // The user's own abort is answered by the monitor's "Aborted"; it is no error.
    if (!aResponse->Aborted) ShowErrorFmt(QStringLiteral("Error: %s"), aResponse->ErrMsg);
    return;
  }
  const TSQLTaskDataTransporterRequest *request = aResponse->Request.get();
  if (!request || !request->Target || request->Target->TransporterType != TT::ttFile) return;
  auto show = std::make_unique<TQueryEditorRequest>();
  show->ContentType = TQueryEditorRequestContentType::ctFilename;
  show->Content = request->Target->Filename;
  PostMainWindow(qemsg::WM_MAIN_SHOW_FILE_IN_FOLDER, 0, 0, std::move(show));
}

void TframeObjectBrowser::mniExportDataAsCSVClick(TSQLTaskDataTransporterFormat aFormat) {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  const TObjectBrowserNodeData &data = *NodeData(node);
  const TrdbmsConnection &connection = CheckedConnection(data);
  const QString caption = QStringLiteral("Export \"%1\" to").arg(data.ObjectName());
  QString fileName, tableName;
  const TSQLTaskDataTransporterDataDefinition *definition = nullptr;
  switch (aFormat) {
    case TF::tfFileCSV:
      if (!SQLTasksDialogs.Ask(caption, QStringLiteral("CSV filename"), true, fileName, definition)) return;
      NewExportRequest(connection, TF::tfFileCSV, data.SchemaName(), data.ObjectName(), fileName, definition);
      break;
    case TF::tfSQLInsert:
      if (!SQLTasksDialogs.Ask(caption, QStringLiteral("Insert into tablename"), QStringLiteral("CSV filename"),
                               QStringLiteral("Data definition"), true, tableName, fileName, definition))
        return;
      NewExportRequest(connection, TF::tfSQLInsert, data.SchemaName(), data.ObjectName(), fileName, definition, tableName);
      break;
    case TF::tfFileJSON:
      if (!SQLTasksDialogs.Ask(caption, QStringLiteral("JSON filename"), true, fileName, definition)) return;
      NewExportRequest(connection, TF::tfFileJSON, data.SchemaName(), data.ObjectName(), fileName, definition);
      break;
    default:
      break;
  }
}

void TframeObjectBrowser::mniImportDataFromCSVClick(TSQLTaskDataTransporterFormat aFormat) {
  QTreeWidgetItem *node = FocusedNode();
  if (!node || !NodeData(node) || aFormat != TF::tfFileCSV) return;
  const TObjectBrowserNodeData &data = *NodeData(node);
  const TrdbmsConnection &connection = CheckedConnection(data);
  QString fileName, tableName = data.ObjectName();
  const TSQLTaskDataTransporterDataDefinition *definition = nullptr;
  if (data.NodeType() != TObjectBrowserNodetype::ntDBTables) {
    if (!SQLTasksDialogs.Ask(QStringLiteral("Import to \"%1\"").arg(data.ObjectName()), QStringLiteral("CSV filename"),
                             false, fileName, definition))
      return;
  } else {
    // The folder names no table: the user does, and is asked again (with what was
    // entered) until a name is given or the dialog is cancelled.
    for (;;) {
      if (!SQLTasksDialogs.Ask(QStringLiteral("Import data"), QStringLiteral("Tablename"),
                               QStringLiteral("CSV filename"), QStringLiteral("Data Definition"), false, tableName,
                               fileName, definition))
        return;
      tableName = tableName.trimmed();
      if (!tableName.isEmpty()) break;
      ShowInformation(QStringLiteral("Please enter the name of the table to import into"));
    }
  }
  NewImportRequest(connection, TF::tfFileCSV, fileName, data.SchemaName(), tableName, definition);
}

void TframeObjectBrowser::mniImportDataClick() { mniImportDataFromCSVClick(TF::tfFileCSV); }

void TframeObjectBrowser::mniRegisterdatabaseClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  const TrdbmsConnection &connection = CheckedConnection(*NodeData(node));
  if (const TrdbmsConnectionParams_Server *server = ConnectionParams.FindServer(connection.Server().Address))
    RegisterDatabase(*server, node);
}

void TframeObjectBrowser::RegisterDatabase(const TrdbmsConnectionParams_Server &aServer, QTreeWidgetItem *aNode) {
  TrdbmsConnectionParams_Database database;
  // The dialog does not let the driver be chosen, so the new database takes the one of
  // the node's own database, else of the server's first database that has one.
  database.DriverID = CheckedConnection(*NodeData(aNode)).Database().DriverID;
  for (const auto &listed : aServer.Databases)
    if (database.DriverID.isEmpty()) database.DriverID = listed->DriverID;
  {
    TfrmConnectionSettings form(this);
    form.BindConnection(aServer, database, /*aIsEditableDriver=*/false, /*aIsEditableDatabase=*/true);
    if (ShowModalForm(form) != QDialog::Accepted) return;
    database.Assign(form.Database(), /*aAssignID=*/true);
  }
  ConnectionParams.UpdateServerDatabases(aServer, database);
  ConnectionParams.SaveToFile();
  UpdateGuard guard(this);
  AddDatabaseNode(aNode, aServer, &database);
  // The server's own node shows every database of the server, so it gets one as well
  // (the server is listed again when the tree had no node for it).
  QTreeWidgetItem *serverNode = fRowSet.FindServer(aServer.Address);
  if (!serverNode) serverNode = fRowSet.AddServer(std::make_unique<TrdbmsConnection>(aServer, nullptr));
  if (!fRowSet.FindDatabase(serverNode, database.Name))
    AddDatabaseNode(serverNode, aServer, &database);
}

bool TframeObjectBrowser::CloneDatabase(const TrdbmsConnectionParams_Server &aServer,
                                        const TrdbmsConnectionParams_Database &aDatabase,
                                        TrdbmsConnectionParams_Database &aClonedDatabase) {
  aClonedDatabase.Assign(aDatabase, /*aAssignID=*/false);
  TfrmConnectionSettings form(this);
  form.BindConnection(aServer, aClonedDatabase, /*aIsEditableDriver=*/false, /*aIsEditableDatabase=*/true);
  form.setWindowTitle(form.windowTitle() + QStringLiteral(" - Cloned"));
  if (ShowModalForm(form) != QDialog::Accepted) return false;
  aClonedDatabase.Assign(form.Database(), /*aAssignID=*/false);
  ConnectionParams.UpdateServerDatabases(aServer, aClonedDatabase);
  ConnectionParams.SaveToFile();
  return true;
}
