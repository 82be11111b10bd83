// The startup-notification "remove" message as text and as the pieces it
// is sent in, against messages written out by hand from the protocol
// (values in double quotes, a backslash before a blank, quote or backslash;
// 20-byte format-8 pieces, the text ending with its nul) and against the
// test listener's parser, which reads them as a launcher's monitor would.
// That the pieces reach a real server and the launch ends: the window and
// error box tests.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "harness/startup_listener.h"
#include "platform/x11/startup_notification.h"

namespace {

struct IdCase {
  const char* Why;
  std::string Id;
  std::string Message;
};

TEST(StartupRemoveMessage, QuotesTheIdSoThatAMonitorReadsItBack) {
  using namespace std::string_literals;
  const IdCase Cases[] = {
      {"a launcher's usual id", "xdg-launch/quarvel-1234-host-_TIME5678",
       R"(remove: ID="xdg-launch/quarvel-1234-host-_TIME5678")"},
      {"blanks", "a b  c", R"(remove: ID="a\ b\ \ c")"},
      {"quotes", R"("x")", R"(remove: ID="\"x\"")"},
      {"backslashes", R"(a\b\\)", R"(remove: ID="a\\b\\\\")"},
      {"all three at the ends", R"( "\)", R"(remove: ID="\ \"\\")"},
      {"keys and separators of the protocol", "ID=x SCREEN=0", R"(remove: ID="ID=x\ SCREEN=0")"},
      {"empty", "", R"(remove: ID="")"},
      // Bytes that are not blanks, quotes or backslashes go as they are.
      {"C1 control as UTF-8 (NEL)", "a\xC2\x85" "b", "remove: ID=\"a\xC2\x85" "b\""},
      {"lone C1 byte", "a\x85", "remove: ID=\"a\x85\""},
      {"invalid UTF-8", "\xFF\xFE\xC0", "remove: ID=\"\xFF\xFE\xC0\""},
      {"tab and newline", "a\tb\nc", "remove: ID=\"a\tb\nc\""},
      {"a long id", std::string(300, 'q'), "remove: ID=\"" + std::string(300, 'q') + "\""},
  };
  for (const IdCase& C : Cases) {
    SCOPED_TRACE(C.Why);
    const std::string Message = StartupRemoveMessage(C.Id);
    EXPECT_EQ(Message, C.Message);
    const auto Heard = xtest::ParseStartupMessage(Message);
    ASSERT_TRUE(Heard.has_value()) << Message;
    EXPECT_EQ(Heard->Type, "remove");
    EXPECT_EQ(Heard->Keys, (std::map<std::string, std::string>{{"ID", C.Id}})) << Message;
  }
}

// "remove: ID=\"" and the closing quote take 13 bytes and the nul one more,
// so an id of 6 bytes fills one piece exactly and one of 26 two.
TEST(StartupMessagePieces, CutTheTextWithItsNulIntoTwentyBytePieces) {
  struct Case {
    std::size_t IdLength;
    std::size_t Pieces;
  };
  const Case Cases[] = {{0, 1},  {5, 1},  {6, 1},  {7, 2},  {25, 2},
                        {26, 2}, {27, 3}, {46, 3}, {47, 4}, {300, 16}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "id of " << C.IdLength << " bytes");
    const std::string Message = StartupRemoveMessage(std::string(C.IdLength, 'i'));
    const std::vector<std::array<char, 20>> Pieces = StartupMessagePieces(Message);
    ASSERT_EQ(Pieces.size(), C.Pieces);
    std::string Joined;
    for (const auto& Piece : Pieces) Joined.append(Piece.data(), Piece.size());
    EXPECT_EQ(Joined.substr(0, Message.size()), Message);
    // The nul, then nothing but padding.
    const std::string Tail = Joined.substr(Message.size());
    EXPECT_FALSE(Tail.empty()) << "no nul at the end";
    EXPECT_EQ(Tail, std::string(Tail.size(), '\0'));
  }
}

}  // namespace
