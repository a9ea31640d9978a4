/*
 * Gives every new editor request its own empty server and database settings.
 */
#include "records/classes.FrameRequest.h"

TQueryEditorRequest::TQueryEditorRequest()
    : Server(std::make_unique<TrdbmsConnectionParams_Server>()),
      Database(std::make_unique<TrdbmsConnectionParams_Database>()) {}
