// A bounded mutation fuzzer for the URL parser and the form encoding, built
// with AddressSanitizer and UndefinedBehaviorSanitizer. Seeds are the
// inputs of the conformance table; every run is reproducible from its seed.
//   url_fuzz TABLE SECONDS [SEED]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "base/text.h"
#include "net/form_urlencoded.h"
#include "net/url.h"

namespace {

using trevani::net::Url;

const char* const kPieces[] = {
    "://",         "//",      "/",        "\\",  "@",      ":",         "[",          "]",
    "[::",         "::",      "%",        "%2e", "%2E.",   "..",        ".",          "?",
    "#",           "&",       "=",        "+",   " ",      "\t",        "\n",         "\r",
    "\x01",        "\x7f",    "0x",       "0",   "09",     "255",       "4294967296", "65536",
    "xn--",        "xn--zca", "ß",        "ẞ",   "\u200d", "\u064a",    "\u180e",     "\u1806",
    "\u2e1a",      "\uFFFD",  "é",        "💩",   "\xff",   "\xc3",      "file:",      "C|",
    "c:",          "http:",   "https://", "sc:", "blob:",  "localhost", "1.2.3.4",    "[1:2::3]",
    "[::1.2.3.4]", ":8080",   "u:p@",     "^",   "|",      "`",         "{",          "'",
    "\"",          "<",       ">",        "\0",
};

struct Fuzzer {
  std::mt19937_64 random;
  std::vector<std::string> seeds;
  std::vector<Url> bases;

  std::size_t below(std::size_t n) { return n ? random() % n : 0; }

  std::string mutate(std::string text) {
    int edits = 1 + static_cast<int>(below(6));
    for (int e = 0; e < edits; ++e) {
      std::size_t at = below(text.size() + 1);
      switch (below(7)) {
        case 0:
          text.insert(at, kPieces[below(std::size(kPieces))]);
          break;
        case 1:
          if (!text.empty()) text[below(text.size())] = static_cast<char>(random());
          break;
        case 2:
          if (at < text.size()) text.erase(at, 1 + below(8));
          break;
        case 3:
          text.insert(at, seeds[below(seeds.size())]);
          break;
        case 4:
          text.resize(at);
          break;
        case 5: {
          std::size_t length =
              std::min<std::size_t>(1 + below(6), text.size() - std::min(at, text.size()));
          std::string piece = text.substr(at, length);
          for (std::size_t k = below(4); k > 0; --k) text.insert(at, piece);
          break;
        }
        default:
          text.insert(at, 1, static_cast<char>(below(128)));
          break;
      }
    }
    return text;
  }

  // A megabyte or so: one piece repeated, inside a seed.
  std::string huge() {
    std::string piece = mutate(kPieces[below(std::size(kPieces))]);
    std::string text = seeds[below(seeds.size())];
    std::string run;
    while (run.size() < (1u << 20)) run += piece.empty() ? "a" : piece;
    text.insert(below(text.size() + 1), run);
    return text;
  }
};

// The Standard's promise: a parsed URL serialises to text that parses to
// the same URL again.
bool check(const std::string& input, const Url* base) {
  auto url = Url::parse(input, base);
  if (!url) return !url.error().empty();
  std::string href = url->href();
  (void)url->origin();
  auto again = Url::parse(href);
  if (!again || again->href() != href) {
    std::fprintf(stderr, "not idempotent: %s -> %s\n", trevani::json_string_literal(input).c_str(),
                 href.c_str());
    return false;
  }
  return true;
}

bool check_form(const std::string& text) {
  auto pairs = trevani::net::form_urlencoded_parse(text);
  if (trevani::net::form_urlencoded_parse(trevani::net::form_urlencoded_serialize(pairs)) !=
      pairs) {
    std::fprintf(stderr, "form round trip broke on %s\n",
                 trevani::json_string_literal(text).c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: url_fuzz TABLE SECONDS [SEED]\n");
    return 2;
  }
  std::ifstream file(argv[1]);
  nlohmann::json table = nlohmann::json::parse(file, nullptr, false);
  if (!table.is_array()) return std::fprintf(stderr, "cannot read %s\n", argv[1]), 2;
  const double seconds = std::atof(argv[2]);
  const std::uint64_t seed =
      argc > 3 ? std::strtoull(argv[3], nullptr, 10) : std::random_device{}();
  std::printf("url_fuzz seed %llu\n", static_cast<unsigned long long>(seed));

  Fuzzer fuzzer{std::mt19937_64(seed), {}, {}};
  for (const auto& c : table) {
    for (const char* key : {"input", "base", "form"}) {
      if (c.contains(key) && c[key].is_string()) fuzzer.seeds.push_back(c[key].get<std::string>());
    }
  }
  fuzzer.seeds.push_back("");
  int failures = 0;
  for (const auto& text : fuzzer.seeds) {
    if (auto url = Url::parse(text)) fuzzer.bases.push_back(url.value());
    failures += !check(text, nullptr) + !check_form(text);
  }

  const auto start = std::chrono::steady_clock::now();
  long iterations = 0;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
             seconds &&
         failures < 20) {
    ++iterations;
    std::string input = iterations % 2000 == 0
                            ? fuzzer.huge()
                            : fuzzer.mutate(fuzzer.seeds[fuzzer.below(fuzzer.seeds.size())]);
    const Url* base = fuzzer.below(2) ? &fuzzer.bases[fuzzer.below(fuzzer.bases.size())] : nullptr;
    failures += !check(input, base) + !check_form(input);
    if (iterations % 50 == 0) {
      trevani::net::FormPairs pairs = {{fuzzer.mutate("n"), fuzzer.mutate("v")}};
      std::string text = trevani::net::form_urlencoded_serialize(pairs);
      for (auto& [name, value] : pairs)
        name = trevani::utf8_lossy(name), value = trevani::utf8_lossy(value);
      if (trevani::net::form_urlencoded_parse(text) != pairs) {
        std::fprintf(stderr, "serializer round trip broke on %s\n",
                     trevani::json_string_literal(text).c_str());
        ++failures;
      }
    }
  }
  std::printf("url_fuzz: %ld inputs, %d failures\n", iterations, failures);
  return failures ? 1 : 0;
}
