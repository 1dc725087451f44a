#pragma once
// The application-wide menu: own items with ids and accelerators, separators
// and the framework's predefined items, which act natively.

#include <string>
#include <vector>

namespace trevani::fw {

enum class PredefinedItem {
  quit, undo, redo, cut, copy, paste, select_all, minimize, maximize, close_window,
};

struct MenuItem {
  enum class Kind { own, separator, predefined };
  Kind kind = Kind::own;
  std::string id;           // own items
  std::string text;
  std::string accelerator;  // "CmdOrCtrl+R" syntax; empty: none
  PredefinedItem predefined = PredefinedItem::quit;

  static MenuItem own(std::string id, std::string text, std::string accelerator = {}) {
    return {Kind::own, std::move(id), std::move(text), std::move(accelerator), {}};
  }
  static MenuItem separator() { return {Kind::separator, {}, {}, {}, {}}; }
  static MenuItem native(PredefinedItem which, std::string text) {
    return {Kind::predefined, {}, std::move(text), {}, which};
  }
};

struct Submenu {
  std::string text;
  std::vector<MenuItem> items;
};

struct MenuBar {
  std::vector<Submenu> submenus;
};

struct MenuEvent {
  std::string id;
};

}  // namespace trevani::fw
