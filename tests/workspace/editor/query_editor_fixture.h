#pragma once
// A query editor wired to a fake SQL worker: a thread queue of the test's own that
// receives the editor's requests, and answers the test posts back to the editor.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabWidget>

#include <memory>

#include "dbclient/dbc.connection.h"
#include "editor/frame.queryeditor.h"
#include "messaging/msg.h"
#include "worker/rdbms.SQL.manager.messages.h"
#include "workspace/workspace_test_support.h"

namespace qe_test {

// A key press and release sent straight to a widget.
inline void KeyClick(QWidget *aWidget, int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier) {
  const QString text = aKey == Qt::Key_Space ? QStringLiteral(" ") : QString();
  QKeyEvent press(QEvent::KeyPress, aKey, aModifiers, text);
  QCoreApplication::sendEvent(aWidget, &press);
  QKeyEvent release(QEvent::KeyRelease, aKey, aModifiers, text);
  QCoreApplication::sendEvent(aWidget, &release);
}

inline void Pump() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

using workspace_test::FakeWorker;
using workspace_test::OwnWorkers;

// Posts an answer to the editor and lets it arrive.
template <class T>
void Answer(TframeQueryEditor &aEditor, std::uint32_t aMessage, std::unique_ptr<T> aRequest) {
  msg::post_window(aEditor.Handle(), aMessage, 0, 0, std::move(aRequest));
  Pump();
}

// An editor whose worker is known and connected, inside a tab.
struct ConnectedEditor {
  QTabWidget tabs;
  TframeQueryEditor *editor;
  FakeWorker worker;
  std::shared_ptr<dbc::CancelToken> token = std::make_shared<dbc::CancelToken>();

  explicit ConnectedEditor(bool aConnect = true) {
    editor = new TframeQueryEditor(nullptr, std::make_unique<OwnWorkers>());
    tabs.addTab(editor, QStringLiteral("editor"));
    msg::post_window(editor->Handle(), sqlmsg::WM_SQLMANAGER_WORKER_STARTED, 0, worker.id());
    Pump();
    auto connect = worker.Next<TrdbmsSQLIPCConnection>(sqlmsg::WM_SQLIPC_CONNECTION);
    if (aConnect && connect) {
      connect->Success = true;
      connect->AbortToken = token;
      Answer(*editor, sqlmsg::WM_SQLIPC_CONNECTION, std::move(connect));
    }
    worker.Drain();
  }
};

}  // namespace qe_test
