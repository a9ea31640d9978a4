#pragma once
// Every request a window can send to its SQL worker, listed once. Each entry gives
// the request's message number (the same on the way to the worker and back), the
// request class it carries, the task its window shows while the worker is busy with
// it, the worker's handler and the client's answer. The worker's dispatch, the
// client's posts, its answers and its busy notices all derive from this list, so a
// request is added or followed here and nowhere else.
//
// Only the worker's and the client's sources include this: it needs both classes.
#include <cstdint>
#include <tuple>

#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/rdbms.SQL.manager.h"
#include "worker/rdbms.SQL.manager.messages.h"
#include "worker/sql.worker.client.h"

template <std::uint32_t Message, class TPayload, TSQLWorkerTask Task, auto Handler, auto Answer>
struct TSQLRequest {
  static constexpr std::uint32_t message = Message;
  using Payload = TPayload;
  static constexpr TSQLWorkerTask task = Task;
  // void (TrdbmsSQLWorker::*)(Payload &)
  static constexpr auto handler = Handler;
  // TSQLWorkerClient::TAnswer<Payload> TSQLWorkerClient::*, or nullptr when the request
  // is not sent back (a batch-move task ends in its worker).
  static constexpr auto answer = Answer;
};

struct TSQLRequests {
  using W = TrdbmsSQLWorker;
  using C = TSQLWorkerClient;
  using T = TSQLWorkerTask;

  using Connect = TSQLRequest<sqlmsg::WM_SQLIPC_CONNECTION, TrdbmsSQLIPCConnection, T::Connecting,
                              &W::DoProcessIPC_Connection, &C::OnConnected>;
  using QueryExecution = TSQLRequest<sqlmsg::WM_SQLIPC_QUERY_EXECUTION, TrdbmsSQLIPCQueryExecution,
                                     T::ExecutingQuery, &W::DoProcessIPC_QueryExecution, &C::OnQueryExecuted>;
  using ScriptExecution = TSQLRequest<sqlmsg::WM_SQLIPC_SCRIPT_EXECUTION, TrdbmsSQLIPCScriptExecution,
                                      T::ExecutingScript, &W::DoProcessIPC_ScriptExecution, &C::OnScriptExecuted>;
  using ObjectNames = TSQLRequest<sqlmsg::WM_SQLIPC_INTELLISENSE_OBJECTS, TrdbmsSQLIPCIntelliSenseObjects,
                                  T::ReadingObjectNames, &W::DoProcessIPC_IntelliSenseObjects, &C::OnObjectNames>;
  using Completion = TSQLRequest<sqlmsg::WM_SQLIPC_AUTOCOMPLETION, TrdbmsSQLIPCAutoCompletion, T::Completing,
                                 &W::DoProcessIPC_AutoCompletion, &C::OnCompletion>;
  using DatabaseList = TSQLRequest<sqlmsg::WM_SQLIPC_DATABASE_LIST, TrdbmsSQLIPCConnection, T::ListingDatabases,
                                   &W::DoProcessIPC_DatabaseList, &C::OnDatabaseList>;
  using SchemaList = TSQLRequest<sqlmsg::WM_SQLIPC_DATABASE_SCHEMA_LIST, TrdbmsSQLIPCDatabaseSchemaList,
                                 T::ListingSchemas, &W::DoProcessIPC_DatabaseSchemaList, &C::OnSchemaList>;
  using DatasetCode = TSQLRequest<sqlmsg::WM_SQLIPC_DATASET_CODEGEN, TrdbmsSQLIPCDatasetCodeGen, T::GeneratingCode,
                                  &W::DoProcessIPC_DatasetCodeGen, &C::OnDatasetCode>;
  using ObjectCode = TSQLRequest<sqlmsg::WM_SQLIPC_OBJECT_CODE, TrdbmsSQLIPCObjectCode, T::ReadingObjectCode,
                                 &W::DoProcessIPC_ObjectCode, &C::OnObjectCode>;
  using BatchMove = TSQLRequest<sqlmsg::WM_SQLIPC_BATCHMOVE, TrdbmsSQLIPCBatchMove, T::MovingData,
                                &W::DoProcessIPC_BatchMove, nullptr>;

  using All = std::tuple<Connect, QueryExecution, ScriptExecution, ObjectNames, Completion, DatabaseList,
                         SchemaList, DatasetCode, ObjectCode, BatchMove>;
};

// Calls aVisit with the entry (a value of its type) whose number is aMessage; false
// when no request has that number.
template <class TVisit>
bool VisitSQLRequest(std::uint32_t aMessage, TVisit &&aVisit) {
  return std::apply(
      [&](auto... entries) {
        return ((decltype(entries)::message == aMessage ? (aVisit(entries), true) : false) || ...);
      },
      TSQLRequests::All{});
}

inline bool IsSQLRequest(std::uint32_t aMessage) {
  return VisitSQLRequest(aMessage, [](auto) {});
}
