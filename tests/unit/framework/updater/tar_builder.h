#pragma once
// Writes tar archives entry by entry, for archives no tool would make
// (absolute paths, "..", devices, links out).

#include <cstdio>
#include <cstring>
#include <string>

namespace trevani::test {

class TarBuilder {
 public:
  TarBuilder& file(const std::string& name, const std::string& data, unsigned mode = 0644) {
    return entry(name, '0', data, "", mode);
  }
  TarBuilder& dir(const std::string& name, unsigned mode = 0755) { return entry(name, '5', "", "", mode); }
  TarBuilder& symlink(const std::string& name, const std::string& target) {
    return entry(name, '2', "", target, 0777);
  }
  TarBuilder& hard_link(const std::string& name, const std::string& target) {
    return entry(name, '1', "", target, 0644);
  }
  TarBuilder& special(const std::string& name, char type) { return entry(name, type, "", "", 0644); }
  /// A GNU long-name record followed by the entry.
  TarBuilder& long_name_file(const std::string& name, const std::string& data) {
    entry("././@LongLink", 'L', name + '\0', "", 0644);
    return entry(name.substr(0, 99), '0', data, "", 0644);
  }
  /// A pax header that names the entry that follows.
  TarBuilder& pax_file(const std::string& name, const std::string& data) {
    std::string record = " path=" + name + "\n";
    std::size_t length = record.size() + 1;
    while (std::to_string(length).size() + record.size() != length) ++length;
    entry("PaxHeader", 'x', std::to_string(length) + record, "", 0644);
    return entry("placeholder", '0', data, "", 0644);
  }
  /// Header whose size field claims more than is written.
  TarBuilder& truncated_file(const std::string& name, std::size_t claimed, const std::string& data) {
    header(name, '0', claimed, "", 0644);
    out_ += data;
    return *this;
  }

  /// The archive with its end marker.
  std::string finish() const { return out_ + std::string(1024, '\0'); }
  /// Without the end marker.
  const std::string& unfinished() const { return out_; }

 private:
  TarBuilder& entry(const std::string& name, char type, const std::string& data,
                    const std::string& link, unsigned mode) {
    header(name, type, data.size(), link, mode);
    out_ += data;
    out_ += std::string((512 - data.size() % 512) % 512, '\0');
    return *this;
  }

  void header(const std::string& name, char type, std::size_t size, const std::string& link,
              unsigned mode) {
    char h[512] = {};
    std::strncpy(h, name.c_str(), 100);
    std::snprintf(h + 100, 8, "%07o", mode);
    std::snprintf(h + 108, 8, "%07o", 0);
    std::snprintf(h + 116, 8, "%07o", 0);
    std::snprintf(h + 124, 12, "%011zo", size);
    std::snprintf(h + 136, 12, "%011o", 0);
    h[156] = type;
    std::strncpy(h + 157, link.c_str(), 100);
    std::memcpy(h + 257, "ustar\0" "00", 8);
    std::memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    std::snprintf(h + 148, 8, "%06o", sum);
    out_.append(h, 512);
  }

  std::string out_;
};

}  // namespace trevani::test
