#include "framework/page_source.h"

#include <brotli/decode.h>

namespace trevani::fw {
namespace {

// Pages are small; anything past this is a corrupt table, not a page.
constexpr std::size_t max_page_size = 16 * 1024 * 1024;

Result<std::string> brotli_decompress(std::string_view input) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return fail("out of memory");
  std::string out;
  const auto* next_in = reinterpret_cast<const uint8_t*>(input.data());
  size_t available_in = input.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT && out.size() < max_page_size) {
    uint8_t buffer[16384];
    uint8_t* next_out = buffer;
    size_t available_out = sizeof buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return fail("embedded page is corrupt");
  return out;
}

}  // namespace

Result<std::string> load_embedded_page(const PageTable& table, std::string_view path) {
  auto found = table.pages.find(std::string(path));
  if (found == table.pages.end()) return fail("asset not found: " + std::string(path));
  return brotli_decompress(found->second);
}

std::string page_mime_type(std::string_view path) {
  auto ends = [&](std::string_view suffix) {
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".png")) return "image/png";
  return "application/octet-stream";
}

}  // namespace trevani::fw
