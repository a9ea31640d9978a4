#pragma once
// Helpers for the dialog tests: message boxes and modal forms that never block, a
// connection list in a temporary file, and a fake SQL worker that keeps what the
// dialog sends and answers when the test says so.
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/application.dialogs.h"
#include "connection/rdbms.connection.parameters.h"
#include "dialogs/frm.connection.settings.h"
#include "dialogs/frm.modal.h"
#include "messaging/msg.h"
#include "support/test_servers.h"
#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/rdbms.SQL.manager.messages.h"
#include "workspace/workspace_test_support.h"

namespace dialogs_test {

using workspace_test::MessageBoxes;  // answered with OK
using workspace_test::Pump;
using workspace_test::PumpUntil;

// Modal forms run this function instead of exec(); by default they are cancelled.
class ModalForms {
 public:
  explicit ModalForms(std::function<int(QDialog &)> aRun = nullptr) : run(std::move(aRun)) {
    previous_ = SetModalFormRunner([this](QDialog &form) {
      ++count;
      return run ? run(form) : int(QDialog::Rejected);
    });
  }
  ~ModalForms() { SetModalFormRunner(std::move(previous_)); }
  std::function<int(QDialog &)> run;
  int count = 0;

 private:
  TModalFormRunner previous_;
};

// The process's connection list, empty and saved to a temporary file for one test.
class TempConnectionList {
 public:
  TempConnectionList() : file(QString::fromStdString(dir_.file("zelqo.cnn.cfg"))) {
    previousFile_ = ConnectionParams.Filename();
    ConnectionParams.ServerList().clear();
    ConnectionParams.SetFilename(file);
  }
  ~TempConnectionList() {
    ConnectionParams.ServerList().clear();
    ConnectionParams.SetFilename(previousFile_);
  }
  TrdbmsConnectionParams_Server *AddServer(const QString &aAddress, const QString &aName = QString(),
                                           TrdbmsServerType aType = TrdbmsServerType::stRemote) {
    bool isNew = false;
    return ConnectionParams.AddServer(aAddress, aName, aType, isNew);
  }

 private:
  zelqo_test::TempDir dir_;
  QString previousFile_;

 public:
  const QString file;
};

// What the dialog sent to its fake worker.
struct FakeWorkerLog {
  std::vector<msg::WindowHandle> requestedFor;
  struct Post {
    std::uint32_t message;
    std::unique_ptr<msg::Payload> request;
  };
  std::vector<Post> posts;             // not answered yet
  std::vector<std::uint32_t> history;  // every message posted, in order
  std::vector<msg::ThreadId> ended;
  bool refusePosts = false;     // the worker has gone
  bool noManager = false;       // nobody to ask for a worker

  // The request of the last post as T (still owned here).
  template <class T>
  T *Last(std::uint32_t aMessage) const {
    if (posts.empty() || posts.back().message != aMessage) return nullptr;
    return dynamic_cast<T *>(posts.back().request.get());
  }
};

class FakeWorker final : public ISQLWorkerChannel {
 public:
  explicit FakeWorker(std::shared_ptr<FakeWorkerLog> aLog) : log_(std::move(aLog)) {}
  bool RequestWorker(msg::WindowHandle aWindow) override {
    log_->requestedFor.push_back(aWindow);
    return !log_->noManager;
  }
  bool Post(msg::ThreadId, std::uint32_t aMessage, std::unique_ptr<msg::Payload> &aRequest) override {
    if (log_->refusePosts) return false;
    log_->history.push_back(aMessage);
    log_->posts.push_back({aMessage, std::move(aRequest)});
    return true;
  }
  void EndWorker(msg::ThreadId aWorker) override { log_->ended.push_back(aWorker); }

 private:
  std::shared_ptr<FakeWorkerLog> log_;
};

constexpr msg::ThreadId kFakeWorkerId = 4242;

// Announces the fake worker to the dialog.
inline void AnnounceWorker(TfrmConnectionSettings &aDialog, msg::ThreadId aWorker = kFakeWorkerId) {
  msg::post_window(aDialog.WindowHandle(), sqlmsg::WM_SQLMANAGER_WORKER_STARTED, 0, aWorker);
  Pump();
}

// Answers the last request the dialog sent: `fill` sets the worker's fields.
template <class T>
void Answer(TfrmConnectionSettings &aDialog, FakeWorkerLog &aLog, bool aSuccess, const QString &aError = QString(),
            const std::function<void(T &)> &aFill = nullptr) {
  ASSERT_FALSE(aLog.posts.empty());
  FakeWorkerLog::Post post = std::move(aLog.posts.back());
  aLog.posts.pop_back();
  auto *request = dynamic_cast<T *>(post.request.get());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->RequestHandle, aDialog.WindowHandle());
  request->Success = aSuccess;
  request->ErrorMessage = aError;
  if (aFill) aFill(*request);
  ASSERT_TRUE(msg::post_window(aDialog.WindowHandle(), post.message, 0, 0, std::move(post.request)));
  Pump();
}

}  // namespace dialogs_test
