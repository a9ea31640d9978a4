/*
 * Creates the first-start sample database and the connection list that points at it.
 * PrepareFirstStart does nothing when the list file exists. Otherwise it makes a private data
 * folder, calls CreateSampleDatabase only when the sample file is missing, and then writes a list
 * with one local server and the sample under it. CreateSampleDatabase opens a Firebird connection
 * in create mode and runs the embedded script. On any failure it removes the file and returns the
 * reason in aError.
 */
#include "main/app.FirstStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <stdexcept>
#include <string>

#include "connection/rdbms.connection.parameters.h"
#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.errors.h"
#include "dbclient/dbc.script.h"
#include "files/files.private.h"

namespace {

// Customers order products; every order has lines. The views and the procedure read
// across the keys, so the sample shows joins, aggregates and a selectable procedure.
const char *const SampleScript = R"sql(
create table customers (id integer not null, name varchar(60) not null, city varchar(40),
  email varchar(120), constraint pk_customers primary key (id));
create table products (id integer not null, name varchar(60) not null, price numeric(9,2) not null,
  constraint pk_products primary key (id));
create table orders (id integer not null, customer_id integer not null, ordered_on date not null,
  constraint pk_orders primary key (id),
  constraint fk_orders_customer foreign key (customer_id) references customers (id));
create table order_lines (order_id integer not null, line_no integer not null,
  product_id integer not null, quantity integer default 1 not null,
  constraint pk_order_lines primary key (order_id, line_no),
  constraint fk_order_lines_order foreign key (order_id) references orders (id) on delete cascade,
  constraint fk_order_lines_product foreign key (product_id) references products (id));
create unique index ux_customers_email on customers (email);
create index ix_orders_ordered_on on orders (ordered_on);

create view v_order_totals (order_id, customer, ordered_on, total) as
  select o.id, c.name, o.ordered_on, sum(l.quantity * p.price)
  from orders o
  join customers c on c.id = o.customer_id
  join order_lines l on l.order_id = o.id
  join products p on p.id = l.product_id
  group by o.id, c.name, o.ordered_on;
create view v_customer_orders (customer_id, customer, city, orders) as
  select c.id, c.name, c.city, count(o.id)
  from customers c left join orders o on o.customer_id = c.id
  group by c.id, c.name, c.city;

set term ^ ;
create procedure customer_total (customer_id integer) returns (total numeric(18,2)) as
begin
  select coalesce(sum(l.quantity * p.price), 0)
  from orders o
  join order_lines l on l.order_id = o.id
  join products p on p.id = l.product_id
  where o.customer_id = :customer_id
  into :total;
  suspend;
end^
set term ; ^

insert into customers values (1, 'Ada Lovelace', 'London', 'ada@example.org');
insert into customers values (2, 'Alan Turing', 'Manchester', 'alan@example.org');
insert into customers values (3, 'Grace Hopper', 'Arlington', 'grace@example.org');
insert into customers values (4, 'Edsger Dijkstra', 'Eindhoven', null);
insert into products values (1, 'Notebook', 3.50);
insert into products values (2, 'Fountain pen', 24.90);
insert into products values (3, 'Slide rule', 42.00);
insert into products values (4, 'Punch cards (box)', 12.75);
insert into orders values (1, 1, '2024-03-01');
insert into orders values (2, 1, '2024-04-15');
insert into orders values (3, 2, '2024-04-16');
insert into orders values (4, 3, '2024-05-02');
insert into order_lines values (1, 1, 1, 4);
insert into order_lines values (1, 2, 2, 1);
insert into order_lines values (2, 1, 3, 1);
insert into order_lines values (3, 1, 4, 2);
insert into order_lines values (3, 2, 1, 10);
insert into order_lines values (4, 1, 2, 2);
insert into order_lines values (4, 2, 4, 1);
)sql";

}  // namespace

bool CreateSampleDatabase(const QString &aFileName, QString &aError) {
  // Returning here, before the removal at the end, means an existing file of that name is never
  // overwritten or deleted by this function.
  if (QFileInfo::exists(aFileName)) {
    aError = QStringLiteral("The sample database %1 exists already").arg(aFileName);
    return false;
  }
  // Driver parameters are passed as string pairs. The file name goes through QFile::encodeName so
  // it is in the platform's local file-name encoding.
  dbc::Params params;
  params.set("DriverID", "FB");
  params.set("Database", QFile::encodeName(aFileName).toStdString());
  params.set("OpenMode", "Create");
  try {
    dbc::Connection connection(params);
    connection.open();
    dbc::Script script(connection);
    std::string failure;
    // Each reported error overwrites the last one, so the text used when execute returns false is
    // the final error the script reported.
    script.callbacks().error = [&failure](const dbc::Error &aError) { failure = aError.message(); };
    const bool done = script.execute(SampleScript);
    // The connection is closed before the result is judged, so a failed script still closes it
    // before the exception below is thrown.
    connection.close();
    // When the script stopped without reporting any error, a fixed text is used so the message is
    // never empty.
    if (!done) throw std::runtime_error(failure.empty() ? std::string("the script stopped") : failure);
    return true;
  } catch (const std::exception &e) {
    aError = QStringLiteral("Cannot create the sample database %1: %2").arg(aFileName, QString::fromUtf8(e.what()));
  }
  // Half a sample is worse than none: the next start makes it again.
  QFile::remove(aFileName);
  return false;
}

bool PrepareFirstStart(const QString &aConnectionListFile, const QString &aDataFolder, QString &aError) {
  // Only the list's existence is checked, so an empty or unreadable list still counts as prepared.
  if (QFileInfo::exists(aConnectionListFile)) return true;
  // The desktop lives there too: the user's alone.
  QString why;
  if (!zyq::MakePrivateFolder(aDataFolder, &why)) {
    aError = QStringLiteral("Cannot use the folder %1 for the sample database: %2").arg(aDataFolder, why);
    return false;
  }
  const QString sample = QDir(aDataFolder).absoluteFilePath(FirstStartSampleFileName);
  // An existing sample file is kept and reused, for instance after an earlier start whose list
  // could not be written. Only a missing file is created.
  if (!QFileInfo::exists(sample) && !CreateSampleDatabase(sample, aError)) return false;

  try {
    TrdbmsConnectionParams list;
    bool isNew = false;
    // An empty address is the engine inside this process.
    TrdbmsConnectionParams_Server *server =
        list.AddServer(QString(), QStringLiteral("Embedded Firebird"), TrdbmsServerType::stLocal, isNew);
    auto database = std::make_unique<TrdbmsConnectionParams_Database>();
    database->Name = sample;
    database->FriendlyName = QStringLiteral("Sample");
    database->DriverID = QStringLiteral("FB");
    database->DriverName = QStringLiteral("Firebird");
    database->EngineType = TrdbmsEngineType::etFireDAC;
    database->Protocol = TrdbmsEngineProtocol::epLocal;
    database->Username = QStringLiteral("SYSDBA");
    // The list takes over the database entry through the moved pointer. The file is written only
    // once the list holds both the server and its database.
    server->Databases.Add(std::move(database));
    list.SaveToFile(aConnectionListFile);
    return true;
  } catch (const std::exception &e) {
    aError = QStringLiteral("Cannot write the connection list %1: %2").arg(aConnectionListFile, QString::fromUtf8(e.what()));
    return false;
  }
}
