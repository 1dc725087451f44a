/*
 * Stands in for a real command host in tests. Queries answer from public fields that a test can
 * set beforehand, and requests append their argument to public vectors that it can read
 * afterwards. No call opens a window or a dialog or touches the disk.
 */
#pragma once
// A command host with fixed facts, recording what it was asked to do.

#include <algorithm>
#include <string>
#include <vector>

#include "framework/commands/command_host.h"

namespace trevani::testing {

class FakeCommandHost : public fw::CommandHost {
 public:
  fw::WindowFacts facts;
  std::vector<fw::Monitor> screens = {{"left", {0, 0}, {1920, 1080}, 1.0},
                                      {"right", {1920, 0}, {2560, 1440}, 1.5}};
  std::vector<std::string> labels = {"main", "setup"};
  std::vector<std::string> toggled;
  std::vector<std::string> revealed;
  std::vector<fw::FileDialog> file_dialogs;

  std::optional<fw::WindowFacts> window_facts(const std::string& label) override {
    // A label missing from labels counts as an unknown window; the known ones share the single
    // facts value.
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) return std::nullopt;
    return facts;
  }
  std::vector<std::string> window_labels() override { return labels; }
  std::vector<fw::Monitor> monitors() override { return screens; }
  // front() needs at least one element, so a test must not empty screens before this is called.
  std::optional<fw::Monitor> primary_monitor() override { return screens.front(); }
  fw::PhysicalPosition cursor_position() override { return {12, 34}; }
  Status toggle_maximize(const std::string& label) override {
    toggled.push_back(label);
    return {};
  }
  std::vector<std::string> open_files(const fw::FileDialog& dialog) override {
    file_dialogs.push_back(dialog);
    if (dialog.multiple) return {"/a.txt", "/b.txt"};
    return {"/a.txt"};
  }
  std::optional<std::string> save_file(const fw::FileDialog& dialog) override {
    file_dialogs.push_back(dialog);
    // nullopt is the answer without a chosen path; the dialog is still recorded.
    return std::nullopt;
  }
  Status reveal_in_file_browser(const std::string& path) override {
    revealed.push_back(path);
    return {};
  }
};

}  // namespace trevani::testing
