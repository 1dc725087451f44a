/*
 * Checks choose_scene_graph against one table that pairs graphics facts with the scene graph they
 * must yield. Read together, the rows fix an order: a non-empty backend set by the user gives
 * toolkit_default whatever the other facts say. Failing that, a missing render node, a request for
 * software GL or a disabled engine GPU gives software.
 */
#include "framework/scene_graph_choice.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

using std::nullopt;

TEST(SceneGraphChoice, SoftwareOnlyWithoutHardwareOpenGl) {
  struct Case {
    const char* what;
    GraphicsFacts facts;
    SceneGraph expected;
  };
  const auto software = SceneGraph::software;
  const auto standard = SceneGraph::toolkit_default;
  // Engine flags are matched as whole words: --disable-gpu counts among other flags, but
  // --disable-gpu-compositing, which begins the same way, does not. For software GL, 0, FALSE and
  // an empty value mean no.
  const Case cases[] = {
      {"render node, nothing set", {true, nullopt, nullopt, nullopt}, standard},
      {"no render node", {false, nullopt, nullopt, nullopt}, software},
      {"software GL asked for", {true, "1", nullopt, nullopt}, software},
      {"software GL asked for in words", {true, "true", nullopt, nullopt}, software},
      {"software GL set to no", {true, "0", nullopt, nullopt}, standard},
      {"software GL set to false", {true, "FALSE", nullopt, nullopt}, standard},
      {"software GL set empty", {true, "", nullopt, nullopt}, standard},
      {"engine GPU off", {true, nullopt, "--disable-gpu", nullopt}, software},
      {"engine GPU off among flags", {true, nullopt, "--no-sandbox  --disable-gpu --foo", nullopt}, software},
      {"engine GPU compositing off only", {true, nullopt, "--disable-gpu-compositing", nullopt}, standard},
      {"engine flags without the GPU switch", {true, nullopt, "--no-sandbox", nullopt}, standard},
      {"user's backend, no render node", {false, nullopt, nullopt, "rhi"}, standard},
      {"user's backend, GPU off", {true, "1", "--disable-gpu", "opengl"}, standard},
      {"user's backend software", {false, nullopt, nullopt, "software"}, standard},
      {"user's backend set empty", {false, nullopt, nullopt, ""}, software},
  };
  // EXPECT carries on after a failure, so one run shows every wrong row by its name.
  for (const auto& c : cases) EXPECT_EQ(choose_scene_graph(c.facts), c.expected) << c.what;
}

}  // namespace
}  // namespace trevani::fw
