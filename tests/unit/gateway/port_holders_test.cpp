#include "gateway/port_holders.h"

#include <gtest/gtest.h>

#include "support/stand_in_tools.h"

namespace trevani {
namespace {

using Lines = std::vector<std::string>;

// A `ps` that answers from a table of "<pid>:<field>" cases and fails otherwise.
std::string ps_table(const std::string& cases) {
  // For "ps -p 77 -o args=" the second and fourth arguments make the key "77:args=". A key without
  // a case exits with 1, so an unexpected question shows up as the fallback text.
  return "case \"$2:$4\" in\n" + cases + "\n*) exit 1;;\nesac";
}

TEST(PortHolders, ArgsAreTheTrimmedCommandLine) {
  StandInTools tools;
  tools.add("ps", ps_table("77:args=) printf ' \\t/usr/bin/python3 -m http.server\\r\\n\\n';;"));
  EXPECT_EQ(process_args(77), "/usr/bin/python3 -m http.server");
  EXPECT_EQ(tools.calls(), Lines{"ps -p 77 -o args="});
}

TEST(PortHolders, EveryPsFailureGivesTheFallback) {
  struct Case {
    const char* what;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"exit code 1", "echo something; exit 1"},
      {"nothing printed", "exit 0"},
      {"only white space", "printf ' \\n\\t\\342\\200\\203\\n'"},  // U+2003 is white space too
      {"killed by a signal", "kill -9 $$"},
  };
  for (const auto& c : cases) {
    StandInTools tools;
    tools.add("ps", c.body);
    EXPECT_EQ(process_args(5), "未知进程") << c.what;
    EXPECT_EQ(process_label(5, "x"), "未知进程") << c.what;
  }
}

TEST(PortHolders, MissingPsGivesTheFallbackOnEveryLine) {
  StandInTools tools;  // PATH holds no ps at all
  EXPECT_EQ(process_args(9), "未知进程");
  EXPECT_EQ(format_port_holders({{9, "未知进程"}, {10, "未知进程"}}),
            (Lines{"9 未知进程", "10 未知进程"}));
}

TEST(PortHolders, InvalidUtf8IsReplacedNotDropped) {
  StandInTools tools;
  tools.add("ps", "printf 'a\\377b\\n'");
  // The byte 0xFF becomes U+FFFD, three bytes in UTF-8. The literal is split because "b" would
  // otherwise be read as another hex digit of the escape.
  EXPECT_EQ(process_args(3), "a\xEF\xBF\xBD" "b");
}

TEST(PortHolders, ProductMarkersNameTheProcessWithoutAsking) {
  StandInTools tools;
  // This answer would give "node" if ps were asked, so the marker must have decided first.
  tools.add("ps", "echo node");
  EXPECT_EQ(process_label(1, "/opt/Trevani/trevani --flag"), "澄屿");
  EXPECT_EQ(process_label(1, "/home/u/澄屿/gateway"), "澄屿");
  EXPECT_TRUE(tools.calls().empty());
}

TEST(PortHolders, MarkerTestIsCaseSensitive) {
  StandInTools tools;
  tools.add("ps", ps_table("40:ucomm=) echo node;;"));
  for (const char* line : {"/opt/trevani/trevani", "TREVANI", "未知进程", ""}) {
    EXPECT_EQ(process_label(40, line), "node") << line;
  }
  // One call for each of the four lines, since none of them holds a marker.
  EXPECT_EQ(tools.calls().size(), 4u);
  EXPECT_EQ(tools.calls().front(), "ps -p 40 -o ucomm=");
}

TEST(PortHolders, OneLinePerHolderInOrderWithRepeats) {
  StandInTools tools;
  tools.add("ps", ps_table("123:ucomm=) echo python3;;\n7:ucomm=) echo sshd;;"));
  // The table has no case for pid 8, so its name can come from the marker alone; pid 123 is listed
  // twice and stays twice.
  std::vector<PortHolder> holders = {
      {123, "python3 serve.py"}, {7, "sshd"}, {123, "python3 serve.py"}, {8, "/x/Trevani"}};
  EXPECT_EQ(format_port_holders(holders),
            (Lines{"123 python3", "7 sshd", "123 python3", "8 澄屿"}));
  EXPECT_TRUE(format_port_holders({}).empty());
}

}  // namespace
}  // namespace trevani
