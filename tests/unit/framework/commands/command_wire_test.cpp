/*
 * Covers the text form of commands between a page and the application. parse_wire_command undoes
 * the percent-encoding of key and arguments, enforces size and nesting limits and parses the JSON;
 * wire_answer wraps a result as ok or error. The last test looks at the script that gives pages
 * their entry point.
 */
#include "framework/commands/command_wire.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

TEST(CommandWire, DecodesKeyAndArguments) {
  auto command = parse_wire_command("plugin%3Adialog%7Cmessage",
                                    "%7B%22message%22%3A%22%E4%BD%A0%E5%A5%BD+%25%22%7D");
  ASSERT_TRUE(command) << command.error();
  EXPECT_EQ(command->key, "plugin:dialog|message");
  EXPECT_EQ(compact_json(command->args), R"({"message":"你好+%"})");  // "+" stays a plus
  // Absent arguments count as an empty object, whereas present but empty text is an error, as the
  // next test shows.
  auto bare = parse_wire_command("plugin:app|name", std::nullopt);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->args, Json::object());
}

TEST(CommandWire, RefusesWhatIsNoRequest) {
  struct Case {
    std::string key;
    std::optional<std::string> args;
    std::string error;
  };
  const std::string too_large = "arguments too large: at most 1048576 bytes of JSON";
  // Encoding may turn one byte into three characters, so text longer than three times a limit
  // cannot fit once decoded: 769 characters for a key of at most 256 bytes. The quotes count too,
  // so max_command_args_bytes letters in quotes are two bytes over. 65 brackets are one level too
  // deep.
  const Case cases[] = {
      {"plugin:app|name", "{not json", ""},
      {"plugin:app|name", "", ""},
      {"plugin:app|name", std::string(65, '[') + std::string(65, ']'),
       "arguments are not JSON: nesting deeper than 64"},
      {"plugin:app|name", "\"" + std::string(max_command_args_bytes, 'a') + "\"", too_large},
      {"plugin:app|name", std::string(3 * max_command_args_bytes + 1, 'a'), too_large},
      {std::string(257, 'k'), "{}", "malformed command key: too long"},
      {std::string(3 * 256 + 1, 'k'), "{}", "malformed command key: too long"},
  };
  for (const auto& c : cases) {
    auto command = parse_wire_command(c.key, c.args);
    ASSERT_FALSE(command) << c.key.substr(0, 20) << " " << c.args.value_or("").substr(0, 20);
    // An empty expected error stands for a message whose tail comes from the JSON parser, so just
    // the prefix is compared.
    if (c.error.empty())
      EXPECT_EQ(command.error().rfind("arguments are not JSON: ", 0), 0u) << command.error();
    else
      EXPECT_EQ(command.error(), c.error);
  }
  // At the limit exactly is fine.
  EXPECT_TRUE(parse_wire_command("k", "\"" + std::string(max_command_args_bytes - 2, 'a') + "\""));
}

TEST(CommandWire, AnswersAreOkOrError) {
  EXPECT_EQ(wire_answer(Json(nullptr)), R"({"ok":null})");
  // Keys come out in ascending order and non-ASCII text is written as it is, not as escapes.
  EXPECT_EQ(wire_answer(Json{{"b", 1}, {"a", "澄屿"}}), R"({"ok":{"a":"澄屿","b":1}})");
  EXPECT_EQ(wire_answer(fail("command x not allowed")), R"({"error":"command x not allowed"})");
}

TEST(CommandWire, EntryPointOnlyForTheEmbeddedPagesOrigin) {
  std::string script = invoke_entry_script();
  // The script returns at once on a foreign origin, so such a page gets no entry point.
  EXPECT_NE(script.find(R"(if (window.location.origin !== "trevani://app.invalid") return;)"),
            std::string::npos);
  EXPECT_NE(script.find(R"("trevani-ipc://ipc/")"), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos);  // every placeholder filled
}

}  // namespace
}  // namespace trevani::fw
