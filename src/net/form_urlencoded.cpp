#include "net/form_urlencoded.h"

#include "base/text.h"
#include "net/url_percent.h"

namespace trevani::net {
namespace {

std::string decode_piece(std::string_view bytes) {
  std::string plus_as_space(bytes);
  for (char& ch : plus_as_space)
    if (ch == '+') ch = ' ';
  return utf8_lossy(percent_decode(plus_as_space));
}

}  // namespace

FormPairs form_urlencoded_parse(std::string_view input) {
  FormPairs pairs;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view piece = input.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    std::string_view name = piece.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? "" : piece.substr(equals + 1);
    pairs.emplace_back(decode_piece(name), decode_piece(value));
  }
  return pairs;
}

std::string form_urlencoded_encode(std::string_view text) {
  // The serializer takes scalar value strings: bad bytes count as U+FFFD.
  std::string valid = is_valid_utf8(text) ? std::string(text) : utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  const EncodeSet& set = form_urlencoded_set();
  for (char ch : valid) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte == ' ')
      out.push_back('+');
    else if (set[byte])
      append_percent_encoded(out, byte);
    else
      out.push_back(ch);
  }
  return out;
}

std::string form_urlencoded_serialize(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    out += form_urlencoded_encode(name);
    out.push_back('=');
    out += form_urlencoded_encode(value);
  }
  return out;
}

}  // namespace trevani::net
