#include "connection/rdbms.connection.fireDac.h"

#include "connection/rdbms.connection.parameters.helpers.h"

#include <stdexcept>

namespace {

dbc::Params ToDriverParams(const QStringList &aList) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(aList.size()));
  for (const QString &line : aList) lines.push_back(line.toStdString());
  return dbc::Params::from_lines(lines);
}

}  // namespace

TrdbmsConnectionFireDac::TrdbmsConnectionFireDac() : fFDConnection(std::make_unique<dbc::Connection>(dbc::Params())) {
  // Cancelling must reach the driver's statement: the abort flag is the driver
  // connection's own cancel token.
  fAbortToken = fFDConnection->cancel_token();
}

TrdbmsConnectionFireDac::TrdbmsConnectionFireDac(const TrdbmsConnectionParams_Server &aServer,
                                                 const TrdbmsConnectionParams_Database *aDatabase)
    : TrdbmsConnectionFireDac() {
  Assign(aServer, aDatabase);
}

TrdbmsConnectionFireDac::~TrdbmsConnectionFireDac() { fFDConnection->close(); }

QStringList TrdbmsConnectionFireDac::ConnectParams() const {
  QStringList list;
  AssignToParams(Database(), list);
  AssignToParams(Server(), list);
  // A port in the address is the one to connect to, whatever the database's port.
  int addressPort = 0;
  const QString host = SplitServerAddress(Server().Address, addressPort);
  if (addressPort > 0) {
    SetNameValue(list, QStringLiteral("Server"), host);
    SetNameValue(list, QStringLiteral("Port"), QString::number(addressPort));
  }
  if (Database().ExpressInstance) {
    // Exact, case-sensitive driver ids, as stored by older lists.
    if (Database().DriverID == QLatin1String("MSSQL"))
      SetNameValue(list, QStringLiteral("server"), host + QStringLiteral("\\SQLEXPRESS"));
    if (Database().DriverID == QLatin1String("ORA"))
      SetNameValue(list, QStringLiteral("server"), host + QStringLiteral("\\XE"));
  }
  // The settings give no connect timeout, so the driver's own is the one to match.
  if (GivesUpOnSilentServer())
    SetNameValue(list, QStringLiteral("ReadTimeout"), QString::number(dbc::kDefaultLoginTimeout));
  return list;
}

bool TrdbmsConnectionFireDac::DoConnect(QString &aErrorMsg) {
  fFDConnection->close();
  fFDConnection->set_params(ToDriverParams(ConnectParams()));
  try {
    fFDConnection->open();
  } catch (const dbc::Exception &e) {
    aErrorMsg = QStringLiteral("Error connecting (0x100): ") + QString::fromStdString(e.message());
  }
  // A failed reconnect has closed the driver: the flag follows it either way.
  fConnected = fFDConnection->connected();
  return fConnected;
}

bool TrdbmsConnectionFireDac::Disconnect(QString &) {
  fFDConnection->close();
  if (!fFDConnection->connected()) fConnected = false;
  return !fFDConnection->connected();
}

std::unique_ptr<TrdbmsConnectionFireDac> ConnectNativeClient(const TrdbmsConnectionParams_Server &aServer,
                                                             const TrdbmsConnectionParams_Database &aDatabase) {
  std::unique_ptr<TrdbmsConnection> made = CreateConnection(aServer, &aDatabase);
  auto *native = dynamic_cast<TrdbmsConnectionFireDac *>(made.get());
  if (!native) throw std::runtime_error("The connection's engine cannot transfer data");
  made.release();
  std::unique_ptr<TrdbmsConnectionFireDac> connection(native);
  QString error;
  if (!connection->DoConnect(error)) throw std::runtime_error(error.toStdString());
  return connection;
}
