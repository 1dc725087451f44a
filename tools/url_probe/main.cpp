// The URL parser's conformance driver: one JSON request a line on standard
// input, one JSON answer a line on standard output.
//   {"input": text, "base": text or null}  -> the getters, or {"failure": true}
//   {"form": text}                         -> {"pairs": [[name, value], ...]}
//   {"serialize": [[name, value], ...]}    -> {"text": text}
#include <iostream>
#include <string>

#include "base/json_text.h"
#include "net/form_urlencoded.h"
#include "net/url.h"

namespace {

using trevani::Json;
using trevani::net::Url;

// The keys are the attribute names of the URL class in the URL Standard, so answers can be
// compared with its getters one by one.
Json describe(const Url& url) {
  return Json{
      {"href", url.href()},         {"origin", url.origin()},     {"protocol", url.protocol()},
      {"username", url.username()}, {"password", url.password()}, {"host", url.host_getter()},
      {"hostname", url.hostname()}, {"port", url.port_getter()},  {"pathname", url.pathname()},
      {"search", url.search()},     {"hash", url.hash()}};
}

// "failure" means that the parser rejected a URL; "error" means that the request itself is
// malformed. answer() has already found "input", which matters because indexing a const object
// needs the key to exist.
Json answer_url(const Json& request) {
  const Json failure = Json{{"failure", true}};
  if (!request["input"].is_string()) return Json{{"error", "input must be a string"}};
  std::optional<Url> base;
  // A base that is missing, null or not a string counts as no base.
  if (request.contains("base") && request["base"].is_string()) {
    auto parsed = Url::parse(request["base"].get<std::string>());
    // A base that does not parse fails the whole request, even if the input is absolute and would
    // not need it.
    if (!parsed) return failure;
    base = std::move(parsed.value());
  }
  auto url = Url::parse(request["input"].get<std::string>(), base ? &*base : nullptr);
  if (!url) return failure;
  return describe(*url);
}

// Pairs go out as arrays and not as one object, so repeated names and their order are kept.
Json answer_form(const Json& request) {
  if (!request["form"].is_string()) return Json{{"error", "form must be a string"}};
  Json pairs = Json::array();
  for (auto& [name, value] :
       trevani::net::form_urlencoded_parse(request["form"].get<std::string>()))
    pairs.push_back(Json::array({name, value}));
  return Json{{"pairs", pairs}};
}

Json answer_serialize(const Json& request) {
  trevani::net::FormPairs pairs;
  for (const auto& pair : request["serialize"]) {
    // The size is tested before the elements are indexed. One bad pair rejects the whole request.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return Json{{"error", "serialize takes [name, value] pairs"}};
    pairs.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return Json{{"text", trevani::net::form_urlencoded_serialize(pairs)}};
}

Json answer(const std::string& line) {
  // With exceptions turned off, bad input gives a discarded value, so the line gets an error
  // answer and the loop goes on.
  Json request = Json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return Json{{"error", "invalid JSON"}};
  // The first key found decides: a request with both "input" and "form" is answered as a URL.
  if (request.contains("input")) return answer_url(request);
  if (request.contains("form")) return answer_form(request);
  if (request.contains("serialize") && request["serialize"].is_array())
    return answer_serialize(request);
  return Json{{"error", "unknown request"}};
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {  // one answer for every line, even an empty one
    std::cout << trevani::compact_json(answer(line)) << '\n';
    // Sent at once, so a caller that waits for each answer before writing its next line does not
    // hang on a pipe.
    std::cout.flush();
  }
  return 0;
}
