// Parses 100,000 realistic addresses with our WHATWG parser and with QUrl,
// in one run, and prints addresses per second for each.
#include <QString>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "net/url.h"

namespace {

// A deterministic mix: mostly http(s) with domain hosts, some ports, IPv4
// and IPv6 hosts, queries, fragments, percent-escapes, a few credentials and
// internationalised names; a sprinkling of other schemes.
std::vector<std::string> make_addresses(std::size_t count) {
  // The fixed seed repeats the same sequence of draws in every run, so figures from different runs
  // compare like with like.
  std::mt19937 random(20261231);
  // Takes the list by reference, because std::size needs the array type and not a pointer.
  auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
  // The escapes, the non-ASCII word and the dot segments make a parser do more than copy path
  // text.
  const char* words[] = {"api",
                         "static",
                         "img",
                         "v1",
                         "v2",
                         "users",
                         "search",
                         "docs",
                         "blog",
                         "assets",
                         "index.html",
                         "app.js",
                         "style.css",
                         "2026",
                         "posts",
                         "items",
                         "Download",
                         "a%20b",
                         "%E4%BD%A0%E5%A5%BD",
                         "café",
                         "..",
                         "."};
  const char* hosts[] = {"example.com",     "www.example.org",
                         "cdn.example.net", "localhost",
                         "api.github.com",  "127.0.0.1",
                         "192.168.1.20",    "[::1]",
                         "[2001:db8::7]",   "sub.domain.example.co.uk",
                         "EXAMPLE.COM",     "news.ycombinator.com",
                         "bücher.example",  "xn--bcher-kva.example",
                         "10.0.0.1",        "a.b.c.d.example"};
  const char* keys[] = {"q", "page", "id", "utm_source", "lang", "sort", "__trevani", "token"};
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // One draw from 0 to 99 picks the scheme: 0 to 2 is mailto, 3 and 4 are file, and the other 95
    // are http or https.
    unsigned kind = random() % 100;
    std::string url;
    if (kind < 3) {
      url = "mailto:user" + std::to_string(random() % 1000) + "@example.com";
    } else if (kind < 5) {
      url = "file:///home/user/" + std::string(pick(words)) + "/" + pick(words);
    } else {
      // The same draw also decides credentials and port, so these features are tied together: kind
      // 7 gives https with both, kind 57 gives http with credentials and no port.
      url = (kind % 3 == 0) ? "http://" : "https://";
      if (kind % 50 == 7) url += "user:secret@";
      url += pick(hosts);
      // Ports run from 1024 to 61023, so they stay within the 16-bit range.
      if (kind % 7 == 0) url += ":" + std::to_string(1024 + random() % 60000);
      // The count is drawn once, giving 0 to 4 path segments.
      for (unsigned s = random() % 5; s > 0; --s) url += std::string("/") + pick(words);
      if (random() % 2) {
        url += "?";
        // One to three parameters; p counts down, so the last one has p == 1 and gets no "&" after
        // it.
        for (unsigned p = 1 + random() % 3; p > 0; --p)
          url += std::string(pick(keys)) + "=" + std::to_string(random() % 100000) +
                 (p > 1 ? "&" : "");
      }
      if (random() % 5 == 0) url += std::string("#") + pick(words);
    }
    out.push_back(std::move(url));
  }
  return out;
}

// One way of parsing the whole list. What run returns, a count or a byte total, goes into the
// checksum, so the parsing has a result that is used.
struct Contender {
  const char* name;
  std::function<std::size_t()> run;
  double best = 0;  // addresses per second
};

// Rounds go round-robin over the contenders, so that a busy machine slows
// them alike; each keeps its best round.
void race(std::vector<Contender>& contenders, std::size_t count, std::size_t& sink) {
  for (int round = 0; round < 9; ++round) {
    for (auto& contender : contenders) {
      auto start = std::chrono::steady_clock::now();
      sink += contender.run();
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The fastest round is the one least disturbed by other work. 100000 addresses in 0.05 s
      // make 2000000 per second.
      contender.best = std::max(contender.best, count / seconds);
    }
  }
}

}  // namespace

int main() {
  const auto addresses = make_addresses(100000);
  // Converted ahead of the race, so the contender that starts from QString is not charged for the
  // UTF-16 conversion.
  std::vector<QString> qstrings;
  for (const auto& a : addresses) qstrings.push_back(QString::fromStdString(a));
  std::size_t sink = 0;
  using trevani::net::Url;
  // The order matters: the ratio printed at the end takes entries 0 and 2 by index. The lambdas
  // hold references to addresses and qstrings, which must stay alive and unchanged during the
  // race.
  std::vector<Contender> contenders = {
      {"Url::parse",
       [&] {
         std::size_t ok = 0;
         for (const auto& a : addresses) ok += Url::parse(a).ok();
         return ok;
       }},
      {"QUrl(QString::fromStdString)",
       [&] {
         std::size_t ok = 0;
         for (const auto& a : addresses) ok += QUrl(QString::fromStdString(a)).isValid();
         return ok;
       }},
      {"QUrl(QString), already UTF-16",
       [&] {
         std::size_t ok = 0;
         for (const auto& q : qstrings) ok += QUrl(q).isValid();
         return ok;
       }},
      {"Url::parse + href()",
       [&] {
         // Adding up the serialized sizes makes each round write the address out again as well as
         // parse it; addresses that fail to parse add nothing.
         std::size_t bytes = 0;
         for (const auto& a : addresses) {
           auto url = Url::parse(a);
           if (url) bytes += url->href().size();
         }
         return bytes;
       }},
      {"QUrl(fromStdString) + toEncoded()",
       [&] {
         std::size_t bytes = 0;
         for (const auto& a : addresses)
           bytes += QUrl(QString::fromStdString(a)).toEncoded().size();
         return bytes;
       }},
  };
  race(contenders, addresses.size(), sink);

  std::printf("%zu addresses, best of 9 interleaved rounds\n", addresses.size());
  for (const auto& c : contenders) std::printf("  %-36s %10.0f addresses/s\n", c.name, c.best);
  std::printf("  parse, ours / QUrl(QString)          %10.2f\n",
              contenders[0].best / contenders[2].best);
  // Printing the sum makes the contenders' results observable, so the compiler cannot drop the
  // work being timed.
  std::printf("(checksum %zu)\n", sink);
  return 0;
}
