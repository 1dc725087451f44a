/*
 * Reads a tar archive strictly forwards from a Source, which need not be seekable. next() steps
 * over what is left of the previous entry, gathers any extended headers, and returns the entry
 * they describe; read() then hands out its data. remaining_ and padding_ tie the two together:
 * they tell how far the stream is from the next header. Meta headers are consumed here and never
 * reach the caller. Paths and link targets are passed on unchecked, so judging them is the
 * caller's task.
 */
#include "framework/updater/tar_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace trevani::fw {
namespace {

constexpr std::size_t block = 512;
// Long names and pax records: far beyond any path, small enough to hold.
constexpr std::uint64_t max_meta_size = 64 * 1024;
constexpr int max_meta_headers = 16;

using Header = std::array<char, block>;

// A name that fills its field has no ending NUL, so the length bounds the search.
std::string field_text(const char* field, std::size_t length) {
  return std::string(field, strnlen(field, length));
}

// Octal digits (leading blanks, ended by a blank or NUL), or base-256 when
// the first byte has its high bit set.
std::optional<std::uint64_t> number_field(const char* field, std::size_t length) {
  auto bytes = reinterpret_cast<const unsigned char*>(field);
  std::uint64_t value = 0;
  if (bytes[0] & 0x80) {
    if (bytes[0] != 0x80) return std::nullopt;  // negative or too wide
    for (std::size_t i = 1; i < length; ++i) {
      // Before each shift value is below 2^55, so the result stays below 2^63 and also fits the
      // signed comparison in checksum_ok.
      if (value >> 55) return std::nullopt;
      value = value << 8 | bytes[i];
    }
    return value;
  }
  std::size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  bool any = false;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i, any = true) {
    // The same bound for octal: a value below 2^60 times 8 stays below 2^63.
    if (value >> 60) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
  }
  // "0000644" followed by NUL gives 420, while "12x" is refused. A field without digits counts as
  // 0.
  if (i < length && field[i] != ' ' && field[i] != '\0') return std::nullopt;
  return any ? std::optional(value) : std::optional<std::uint64_t>(0);
}

bool checksum_ok(const Header& h) {
  auto stored = number_field(h.data() + 148, 8);
  if (!stored) return false;
  std::uint64_t unsigned_sum = 0;
  std::int64_t signed_sum = 0;
  for (std::size_t i = 0; i < block; ++i) {
    // The sum is defined with the checksum's own eight bytes taken as blanks. Some old tar
    // programs added signed bytes, so either sum is accepted; they differ only for bytes from 0x80
    // up, where 0xE9 adds 233 or -23.
    bool in_field = i >= 148 && i < 156;
    unsigned char u = in_field ? ' ' : static_cast<unsigned char>(h[i]);
    signed char s = in_field ? ' ' : static_cast<signed char>(h[i]);
    unsigned_sum += u;
    signed_sum += s;
  }
  return *stored == unsigned_sum || static_cast<std::int64_t>(*stored) == signed_sum;
}

bool all_zero(const Header& h) {
  return std::all_of(h.begin(), h.end(), [](char c) { return c == '\0'; });
}

TarEntryType type_of(char flag) {
  switch (flag) {
    case '0':
    // Old archives mark a regular file with NUL; 7 is a contiguous file, handled as an ordinary
    // one.
    case '\0':
    case '7':
      return TarEntryType::file;
    case '1':
      return TarEntryType::hard_link;
    case '2':
      return TarEntryType::symlink;
    case '3':
    case '4':
      return TarEntryType::device;
    case '5':
      return TarEntryType::directory;
    case '6':
      return TarEntryType::fifo;
    default:
      return TarEntryType::other;
  }
}

// Types 1 to 6 carry no data blocks, whatever their size field says.
bool has_data(char flag) { return !(flag >= '1' && flag <= '6'); }

// An unset member leaves the header's own value in force. When a key is repeated, the last record
// wins.
struct PaxValues {
  std::optional<std::string> path, linkpath;
  std::optional<std::uint64_t> size;
};

// Records "<length> <key>=<value>\n", the length counting the whole record.
Status parse_pax(std::string_view data, PaxValues& out) {
  while (!data.empty()) {
    auto space = data.find(' ');
    if (space == std::string_view::npos || space == 0 || space > 20)
      return fail("the package archive has a malformed pax header");
    std::uint64_t length = 0;
    for (char c : data.substr(0, space)) {
      if (c < '0' || c > '9') return fail("the package archive has a malformed pax header");
      length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // The lower bound also keeps the subtraction below from wrapping. For "12 path=a/b\n", space
    // is 2 and length 12, so the record is the 8 characters "path=a/b".
    if (length <= space + 1 || length > data.size() || data[length - 1] != '\n')
      return fail("the package archive has a malformed pax header");
    auto record = data.substr(space + 1, length - space - 2);
    auto eq = record.find('=');
    if (eq == std::string_view::npos) return fail("the package archive has a malformed pax header");
    auto key = record.substr(0, eq);
    auto value = std::string(record.substr(eq + 1));
    if (key == "path")
      out.path = value;
    else if (key == "linkpath")
      out.linkpath = value;
    else if (key == "size") {
      std::uint64_t v = 0;
      for (char c : value) {
        // The bound is tested before multiplying, so v * 10 + 9 still fits in 64 bits.
        if (c < '0' || c > '9' || v > UINT64_MAX / 10 - 1)
          return fail("the package archive has a malformed pax header");
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
      }
      out.size = v;
    }
    data.remove_prefix(length);
  }
  return {};
}

// GNU long names are stored with their ending NUL counted in the size.
std::string strip_trailing_nuls(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace

Status TarReader::read_exact(char* buffer, std::size_t size) {
  while (size > 0) {
    // The source may deliver less than asked, so it is called until size is reached. An end before
    // that means a cut-off archive.
    auto n = source_(buffer, size);
    if (!n) return fail(n.error());
    if (*n == 0) return fail("the package archive is truncated");
    buffer += *n;
    size -= *n;
  }
  return {};
}

Status TarReader::skip(std::uint64_t size) {
  char buffer[8192];
  while (size > 0) {
    auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof buffer));
    if (auto s = read_exact(buffer, piece); !s) return s;
    size -= piece;
  }
  return {};
}

Status TarReader::skip_rest_of_entry() {
  auto status = skip(remaining_ + padding_);
  // Cleared even when skipping failed, so the same bytes are not skipped twice. Both are zero
  // before the first entry.
  remaining_ = padding_ = 0;
  return status;
}

Result<std::string> TarReader::read_meta(std::uint64_t size) {
  // The size comes from the archive, so it is bounded before memory is taken for it.
  if (size > max_meta_size) return fail("the package archive has an oversized header");
  std::string data(static_cast<std::size_t>(size), '\0');
  if (auto s = read_exact(data.data(), data.size()); !s) return fail(s.error());
  // Data is padded to whole blocks: 600 bytes leave 88 in the last block, so 424 are skipped; 512
  // bytes need none.
  if (auto s = skip((block - size % block) % block); !s) return fail(s.error());
  return data;
}

Result<std::optional<TarEntry>> TarReader::next() {
  if (auto s = skip_rest_of_entry(); !s) return fail(s.error());
  if (ended_) return std::optional<TarEntry>();
  // Local to this call, so the long names and pax values apply to one entry only.
  std::optional<std::string> long_name, long_link;
  PaxValues pax;
  for (int meta = 0; meta <= max_meta_headers; ++meta) {
    Header h;
    if (auto s = read_exact(h.data(), block); !s) return fail(s.error());
    // Must come before the checksum test: a zero block sums to 256 with its eight blanks but
    // stores 0. One such block ends the archive for good, and whatever follows stays unread.
    if (all_zero(h)) {
      ended_ = true;
      return std::optional<TarEntry>();
    }
    if (!checksum_ok(h)) return fail("the package archive is damaged: bad header checksum");
    auto size = number_field(h.data() + 124, 12);
    if (!size) return fail("the package archive is damaged: bad entry size");
    char flag = h[156];
    // A global pax header (g) is read to get past it, but its values are not used.
    if (flag == 'L' || flag == 'K' || flag == 'x' || flag == 'g') {
      auto data = read_meta(*size);
      if (!data) return fail(data.error());
      if (flag == 'L')
        long_name = strip_trailing_nuls(std::move(*data));
      else if (flag == 'K')
        long_link = strip_trailing_nuls(std::move(*data));
      else if (flag == 'x') {
        if (auto s = parse_pax(*data, pax); !s) return fail(s.error());
      }
      continue;
    }
    TarEntry entry;
    entry.type = type_of(flag);
    entry.mode = static_cast<std::uint32_t>(number_field(h.data() + 100, 8).value_or(0) & 07777);
    std::string name = field_text(h.data(), 100);
    // The prefix exists only with the POSIX magic; GNU's differs and its headers use those bytes
    // for other things. Prefix "usr/share" and name "a.txt" give "usr/share/a.txt".
    if (std::memcmp(h.data() + 257, "ustar\0", 6) == 0) {
      auto prefix = field_text(h.data() + 345, 155);
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    // Pax wins over a GNU long name, which wins over the header's 100-byte field; the link target
    // follows the same order.
    entry.path = pax.path ? *pax.path : long_name ? *long_name : name;
    entry.link_target = pax.linkpath ? *pax.linkpath
                        : long_link  ? *long_link
                                     : field_text(h.data() + 157, 100);
    std::uint64_t data_size = pax.size ? *pax.size : *size;
    entry.size = has_data(flag) ? data_size : 0;
    remaining_ = entry.size;
    // 1000 bytes fill 488 of their second block, so 24 bytes of padding follow.
    padding_ = (block - remaining_ % block) % block;
    return std::optional(std::move(entry));
  }
  return fail("the package archive is damaged: too many extended headers");
}

Result<std::size_t> TarReader::read(char* buffer, std::size_t size) {
  auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
  if (n == 0) return std::size_t{0};
  if (auto s = read_exact(buffer, n); !s) return fail(s.error());
  remaining_ -= n;
  // The padding goes with the last data byte, which leaves the stream at the next header.
  if (remaining_ == 0) {
    auto s = skip(padding_);
    padding_ = 0;
    if (!s) return fail(s.error());
  }
  return n;
}

}  // namespace trevani::fw
