// A batch followed by "GO n" runs n times from one copy of its text, and Stop ends
// the repeats. The engine is a fake whose session counts what it is sent: the GO
// line belongs to scripts written for SQL Server and to generic ones, and no such
// server is at hand.
#include <gtest/gtest.h>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.script.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct Sent {
  std::vector<std::string> texts;
  int abortAfter = -1;  // the session stops the run once it has been sent this many
  std::shared_ptr<dbc::CancelToken> token;
};

class CountingSession : public dbc::Session {
 public:
  explicit CountingSession(Sent *aSent) : sent_(aSent) {}
  void execute(const std::string &aSql, const std::vector<const dbc::Param *> &) override {
    sent_->texts.push_back(aSql);
    if (aSql == "fail") throw dbc::Error::make(1, "refused");
    if (static_cast<int>(sent_->texts.size()) == sent_->abortAfter) sent_->token->abort();
  }
  bool next_result(dbc::ResultHeader &) override { return false; }
  void fetch_all(dbc::Dataset &, const dbc::CancelToken &) override {}
  void discard() override {}
  bool alive() const override { return true; }

 private:
  Sent *sent_;
};

class CountingDriver : public dbc::Driver {
 public:
  explicit CountingDriver(Sent *aSent) : sent_(aSent) {}
  std::string id() const override { return "ZqCountingGo"; }
  std::string description() const override { return "counting"; }
  int rdbms_kind() const override { return 0; }
  std::unique_ptr<dbc::Session> connect(const dbc::Params &, const dbc::SessionContext &) const override {
    return std::make_unique<CountingSession>(sent_);
  }

 private:
  Sent *sent_;
};

class ScriptRepeat : public ::testing::Test {
 protected:
  void SetUp() override {
    dbc::DriverRegistry::instance().add(std::make_shared<CountingDriver>(&sent_));
    dbc::Params params;
    params.set("DriverID", "ZqCountingGo");
    connection_ = std::make_unique<dbc::Connection>(params);
    connection_->open();
    sent_.token = connection_->cancel_token();
  }

  Sent sent_;
  std::unique_ptr<dbc::Connection> connection_;
};

TEST_F(ScriptRepeat, GoWithACountRunsTheBatchThatManyTimesEchoedOnce) {
  dbc::Script script(*connection_);
  int echoes = 0;
  script.callbacks().console = [&](dbc::ScriptOutputKind aKind, const std::string &) {
    echoes += aKind == dbc::ScriptOutputKind::Command;
  };
  EXPECT_TRUE(script.execute("insert into t values (1)\nGO 3\nselect 2\nGO\n"));
  EXPECT_EQ(sent_.texts, (std::vector<std::string>{"insert into t values (1)", "insert into t values (1)",
                                                   "insert into t values (1)", "select 2"}));
  EXPECT_EQ(script.commands_run(), 4);
  EXPECT_EQ(echoes, 2);

  // A failing repeat stops the script when told to, and repeats on otherwise.
  sent_.texts.clear();
  EXPECT_FALSE(script.execute("fail\nGO 4\nselect 2\nGO\n"));
  EXPECT_EQ(sent_.texts.size(), 1u);
  script.options().break_on_error = false;
  sent_.texts.clear();
  EXPECT_FALSE(script.execute("fail\nGO 4\nselect 2\nGO\n"));
  EXPECT_EQ(sent_.texts.size(), 5u);
  EXPECT_EQ(script.errors(), 4);
}

// A GO line that cannot be read is told before anything is sent, and nothing is: not
// the batches before it, and not when errors are to be run past either.
TEST_F(ScriptRepeat, AGoLineThatCannotBeReadRunsNothing) {
  struct Case {
    const char *script;
    std::vector<std::string> errors;
  } cases[] = {
      {"select 1\nGO\nselect 2\nGO 0\n",
       {"Line 4: The count after GO must be a whole number from 1 to 2147483647. Nothing of the script was run."}},
      {"select 1\nGO -1\n",
       {"Line 2: The count after GO must be a whole number from 1 to 2147483647. Nothing of the script was run."}},
      {"select 1\nGO 99999999999\nselect 2\nGO 3 -- and\nselect 3\nGO 3 more\n",
       {"Line 2: The count after GO must be a whole number from 1 to 2147483647. Nothing of the script was run.",
        "Line 6: Only a comment may follow GO and its count. Nothing of the script was run."}},
  };
  for (const bool breakOnError : {true, false}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.script);
      dbc::Script script(*connection_);
      script.options().break_on_error = breakOnError;
      std::vector<std::string> errors, echoed;
      script.callbacks().error = [&](const dbc::Error &aError) { errors.push_back(aError.message()); };
      script.callbacks().console = [&](dbc::ScriptOutputKind aKind, const std::string &aText) {
        if (aKind == dbc::ScriptOutputKind::Command) echoed.push_back(aText);
      };
      sent_.texts.clear();
      EXPECT_FALSE(script.execute(c.script));
      EXPECT_EQ(sent_.texts, std::vector<std::string>());
      EXPECT_EQ(errors, c.errors);
      EXPECT_EQ(echoed.size(), c.errors.size()) << "only the refusing lines are echoed";
      EXPECT_EQ(script.errors(), static_cast<int>(c.errors.size()));
      EXPECT_EQ(script.commands_run(), 0);
    }
  }
  // A comment after the count, and the word in any case, are read as a GO line.
  dbc::Script script(*connection_);
  sent_.texts.clear();
  EXPECT_TRUE(script.execute("select 1\nGO 3 -- three times\nselect 2\ngo 2\n"));
  EXPECT_EQ(sent_.texts, (std::vector<std::string>{"select 1", "select 1", "select 1", "select 2", "select 2"}));
}

TEST_F(ScriptRepeat, StopEndsARepeatingBatch) {
  sent_.abortAfter = 5;
  dbc::Script script(*connection_);
  std::vector<std::string> errors;
  script.callbacks().error = [&](const dbc::Error &aError) { errors.push_back(aError.message()); };
  EXPECT_FALSE(script.execute("select 1\nGO 999999\nselect 2\nGO\n"));
  EXPECT_EQ(sent_.texts, std::vector<std::string>(5, "select 1"));
  EXPECT_EQ(errors, std::vector<std::string>{"Script aborted"});
}

}  // namespace
