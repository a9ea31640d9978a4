#pragma once
// Message numbers between the windows, the SQL manager and the SQL workers.
//
// The same numbers mean other things to other receivers (the transfer manager
// uses 1280 and up and 1536 too): a number means what is written here only
// between these senders and receivers, so these constants stay in their own
// namespace.
#include <cstdint>

#include "messaging/msg.h"

namespace sqlmsg {

// Window message, manager -> main window; lParam 1 started, 0 stopped.
inline constexpr std::uint32_t WM_SQLMANAGER_STATUS = msg::WM_USER + 0x090;  // 1168
// Thread message, main window -> manager; lParam 1: end when no worker is left.
inline constexpr std::uint32_t WM_SQLMANAGER_TERMINATE = msg::WM_USER + 0x091;  // 1169
// Thread message, window -> manager; lParam: the window's handle.
inline constexpr std::uint32_t WM_SQLMANAGER_NEW_WORKER = msg::WM_USER + 0x100;  // 1280
// Thread message worker -> manager, then window message manager -> window;
// lParam: the worker's thread id.
inline constexpr std::uint32_t WM_SQLMANAGER_WORKER_STARTED = msg::WM_USER + 0x101;  // 1281
// Thread message, worker -> manager; lParam: the worker's thread id.
inline constexpr std::uint32_t WM_SQLMANAGER_WORKER_FINISHED = msg::WM_USER + 0x102;  // 1282
// Thread message -> manager; the payload is a TrdbmsSQLIPCBatchMove.
inline constexpr std::uint32_t WM_SQLMANAGER_NEW_BATCHMOVE = msg::WM_USER + 0x103;  // 1283
// Window message, manager -> the window that asked for a worker: none could be
// started for it; the payload is a TSQLWorkerStartFailure.
inline constexpr std::uint32_t WM_SQLMANAGER_WORKER_FAILED = msg::WM_USER + 0x104;  // 1284

// Window message, worker -> the request's window: wParam the request's message
// number, lParam 1 busy, 0 ready.
inline constexpr std::uint32_t WM_SQLIPC_STATE = msg::WM_USER + 0x200;  // 1536
// Requests: a thread message to the worker with the request as payload, answered
// by a window message of the same number carrying the same request back.
inline constexpr std::uint32_t WM_SQLIPC_CONNECTION = msg::WM_USER + 0x201;            // 1537
inline constexpr std::uint32_t WM_SQLIPC_QUERY_EXECUTION = msg::WM_USER + 0x202;       // 1538
inline constexpr std::uint32_t WM_SQLIPC_SCRIPT_EXECUTION = msg::WM_USER + 0x203;      // 1539
inline constexpr std::uint32_t WM_SQLIPC_INTELLISENSE_OBJECTS = msg::WM_USER + 0x204;  // 1540
inline constexpr std::uint32_t WM_SQLIPC_AUTOCOMPLETION = msg::WM_USER + 0x205;        // 1541
inline constexpr std::uint32_t WM_SQLIPC_DATABASE_LIST = msg::WM_USER + 0x206;         // 1542
inline constexpr std::uint32_t WM_SQLIPC_DATABASE_SCHEMA_LIST = msg::WM_USER + 0x207;  // 1543
inline constexpr std::uint32_t WM_SQLIPC_DATASET_CODEGEN = msg::WM_USER + 0x208;       // 1544
inline constexpr std::uint32_t WM_SQLIPC_OBJECT_CODE = msg::WM_USER + 0x209;           // 1545
// Thread message, manager -> batch-move worker; gets the notices but no answer.
inline constexpr std::uint32_t WM_SQLIPC_BATCHMOVE = msg::WM_USER + 0x210;  // 1552

static_assert(WM_SQLMANAGER_STATUS == 1168 && WM_SQLMANAGER_TERMINATE == 1169);
static_assert(WM_SQLMANAGER_NEW_WORKER == 1280 && WM_SQLMANAGER_NEW_BATCHMOVE == 1283);
static_assert(WM_SQLIPC_STATE == 1536 && WM_SQLIPC_OBJECT_CODE == 1545 && WM_SQLIPC_BATCHMOVE == 1552);

}  // namespace sqlmsg
