#pragma once
// URLs as the WHATWG URL Standard defines them: the basic URL parser, the
// serializer, origins and the API's getters. Errors are values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace trevani::net {

class Url {
 public:
  /// The basic URL parser on input, against base when given. The error text
  /// names the validation failure, e.g. "invalid URL: missing scheme".
  static Result<Url> parse(std::string_view input, const Url* base = nullptr);

  /// The serializer (with fragment).
  std::string href() const;
  /// ASCII serialisation of the origin; "null" for an opaque origin.
  std::string origin() const;

  // Components in the Standard's terms.
  const std::string& scheme() const { return scheme_; }
  bool is_special() const;
  /// The serialized host; nothing when the host is null. An empty host is "".
  const std::optional<std::string>& host() const { return host_; }
  /// The explicit port; nothing when none is written (or it was the default).
  std::optional<std::uint16_t> port() const { return port_; }
  /// The explicit port, else the scheme's default port, else nothing.
  std::optional<std::uint16_t> port_or_default() const;
  /// The serialized path: the opaque path, or "/" + segments joined by "/".
  std::string path() const;
  bool has_opaque_path() const { return opaque_path_.has_value(); }
  /// Query and fragment without their "?" and "#"; nothing when null.
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  /// Takes path, query and fragment from other, as they stand (already encoded).
  void set_path_query_fragment_from(const Url& other);
  /// Sets the query as already-encoded text (nothing: no query).
  void set_query(std::optional<std::string> encoded) { query_ = std::move(encoded); }

  // The URL API's getters.
  std::string protocol() const;   // scheme + ":"
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  std::string host_getter() const;  // host[:port]
  std::string hostname() const;
  std::string port_getter() const;  // "" or the decimal port
  std::string pathname() const { return path(); }
  std::string search() const;  // "" or "?" + query (empty query gives "")
  std::string hash() const;    // "" or "#" + fragment (empty fragment gives "")

 private:
  friend class UrlParser;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_segments_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

/// The scheme's default port for special schemes ("http" 80, "https" 443,
/// "ws" 80, "wss" 443, "ftp" 21), else nothing.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace trevani::net
