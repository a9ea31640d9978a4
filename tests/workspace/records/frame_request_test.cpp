/*
 * Tests for TQueryEditorRequest. A default request asks for a file by name, with every text empty
 * and its floating geometry at zero, and owns a Server and a Database of its own whose IDs differ
 * from one request to the next. A request can also travel as the owned object of a msg::Message
 * and be taken back out.
 */
#include "records/classes.FrameRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(QueryEditorRequest, StartsAsAnEmptyFileRequestWithItsOwnSettings) {
  const TQueryEditorRequest a, b;
  EXPECT_EQ(a.ContentType, TQueryEditorRequestContentType::ctFilename);
  EXPECT_TRUE(a.Content.isEmpty());
  EXPECT_TRUE(a.LinkedTo.isEmpty());
  EXPECT_TRUE(a.ObjectSchemaName.isEmpty());
  EXPECT_TRUE(a.ObjectName.isEmpty());
  EXPECT_EQ(a.ObjectScopeKind, TRDBMSScopeKind::skUnknown);
  EXPECT_EQ(a.ObjectType, TSQLObjectType::otNotApplicable);
  // 0, not -1: a new request places a floating window at the origin unless told.
  EXPECT_EQ(a.FloatingLeft, 0);
  EXPECT_EQ(a.FloatingTop, 0);
  EXPECT_EQ(a.FloatingWidth, 0);
  EXPECT_EQ(a.FloatingHeight, 0);

  ASSERT_NE(a.Server, nullptr);
  ASSERT_NE(a.Database, nullptr);
  EXPECT_TRUE(a.Server->Address.isEmpty());
  EXPECT_EQ(a.Server->Databases.Count(), 0);
  EXPECT_TRUE(a.Database->Name.isEmpty());
  EXPECT_FALSE(a.Server->ID.isEmpty());
  EXPECT_FALSE(a.Database->DBID.isEmpty());
  // Two requests made one after the other get different Server and Database IDs, so each
  // construction makes fresh ones.
  EXPECT_NE(a.Server->ID, b.Server->ID);
  EXPECT_NE(a.Database->DBID, b.Database->DBID);
}

TEST(QueryEditorRequest, TravelsAsTheOwnedPayloadOfAMessage) {
  // Freed with the message that carries it, whether it is read or dropped.
  auto request = std::make_unique<TQueryEditorRequest>();
  request->ContentType = TQueryEditorRequestContentType::ctScript;
  request->Content = QStringLiteral("select 1");
  request->Database->Password = QStringLiteral("secret");
  msg::Message message;
  message.object = std::move(request);
  // take hands the request back as a unique_ptr and leaves the message's object empty, as the next
  // two checks show.
  const std::unique_ptr<TQueryEditorRequest> back = message.take<TQueryEditorRequest>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(message.object, nullptr);
  EXPECT_EQ(back->ContentType, TQueryEditorRequestContentType::ctScript);
  EXPECT_EQ(back->Content, QStringLiteral("select 1"));
}

}  // namespace
