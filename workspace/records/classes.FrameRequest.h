#pragma once
// What a new query editor is to show. The object browser, the script generator, the
// main window and the query editor fill it in; the frame factory reads it and copies
// what it keeps. A request handed to an event belongs to whoever fired the event; one
// posted to the main window travels as the message's owned payload.
#include "connection/rdbms.connection.classes.h"
#include "messaging/msg.h"
#include "metadata/SQL.Types.h"
#include "metadata/rdbms.schema.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

enum class TQueryEditorRequestContentType : std::uint8_t { ctFilename, ctScript, ctObjectCode };

class TQueryEditorRequest : public msg::Payload {
 public:
  TQueryEditorRequest();
  TQueryEditorRequest(const TQueryEditorRequest &) = delete;
  TQueryEditorRequest &operator=(const TQueryEditorRequest &) = delete;

  TQueryEditorRequestContentType ContentType = TQueryEditorRequestContentType::ctFilename;
  // ctFilename: the file to open (empty: a new empty editor); ctScript: the SQL text;
  // not read for ctObjectCode.
  QString Content;
  // Docked editor: the name its tab takes (empty: a new name). Floating editor: the
  // tab it belongs to (empty: none).
  QString LinkedTo;
  QString ObjectSchemaName;
  QString ObjectName;
  TRDBMSScopeKind ObjectScopeKind = TRDBMSScopeKind::skUnknown;
  // For ctObjectCode it selects which source is fetched.
  TSQLObjectType ObjectType = TSQLObjectType::otNotApplicable;
  // Bounds of a floating window; -1 keeps the window's own value, 0 is applied as 0.
  std::int32_t FloatingLeft = 0;
  std::int32_t FloatingTop = 0;
  std::int32_t FloatingWidth = 0;
  std::int32_t FloatingHeight = 0;
  // The editor's connection settings: new and empty (each with a new identifier).
  const std::unique_ptr<TrdbmsConnectionParams_Server> Server;
  const std::unique_ptr<TrdbmsConnectionParams_Database> Database;
};

// The event through which a frame hands a request on. The request belongs to the
// sender and is freed after the event returns: a receiver copies what it keeps.
using TNotifyQueryEditorRequest = std::function<void(QObject *aSender, TQueryEditorRequest *aRequest)>;
