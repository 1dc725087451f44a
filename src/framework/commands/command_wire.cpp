/*
 * Writes the sender that local pages get and, on the native side, reads what it sends and writes
 * the answer it expects. The two sides depend on each other's details: the script joins the base,
 * the encoded key, "?" and the encoded arguments, and the parsers take those two encoded parts.
 * Both hold the JSON text to max_command_args_bytes. Each parser limits the encoded size before
 * decoding and the decoded size after it. Failures come back as a Result, and wire_answer turns
 * one into the error text the script rejects with.
 */
#include "framework/commands/command_wire.h"

#include "framework/pages_origin.h"
#include "net/url_percent.h"

namespace trevani::fw {
namespace {

// Runs at the creation of every top-level document; it captures what it
// uses, so a page's later changes to XMLHttpRequest or JSON do not reach it.
constexpr char entry_script[] = R"JS((() => {
  if (window.location.origin !== @ORIGIN@) return;
  const XHR = XMLHttpRequest, stringify = JSON.stringify, parse = JSON.parse;
  const encode = encodeURIComponent, P = Promise, base = @BASE@, limit = @LIMIT@;
  const Encoder = TextEncoder, bytes = (text) => new Encoder().encode(text).length;
  const invoke = (key, args) => new P((resolve, reject) => {
    let url;
    try {
      if (typeof key !== "string") throw new TypeError("the command key must be a string");
      const text = stringify(args === undefined ? {} : args);
      if (text === undefined) throw new TypeError("the arguments cannot be written as JSON");
      if (bytes(text) > limit)
        throw new RangeError("arguments too large: at most " + limit + " bytes of JSON");
      url = base + encode(key) + "?" + encode(text);
      // The engine takes addresses of up to 2 MiB.
      if (url.length > 2 * limit) throw new RangeError("arguments too large to send once encoded");
    } catch (e) {
      reject(String(e && e.message || e));
      return;
    }
    const request = new XHR();
    request.open("GET", url);
    request.onload = () => {
      let answer;
      try { answer = parse(request.responseText); } catch (e) { answer = null; }
      if (answer && typeof answer === "object" && "ok" in answer) resolve(answer.ok);
      else reject(answer && typeof answer.error === "string" ? answer.error : "malformed answer");
    };
    request.onerror = () => reject("the command channel did not answer");
    request.send();
  });
  Object.defineProperty(window, "__trevaniInvoke", {value: invoke});
})();)JS";

// Swaps the first occurrence only, and from must be in text: when find returns npos,
// std::string::replace throws std::out_of_range. Each placeholder therefore has to stand in the
// script exactly once.
void replace(std::string& text, std::string_view from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
}

}  // namespace

Result<std::string> parse_wire_key(std::string_view encoded_key) {
  // Encoding at most triples a byte; checked before decoding anything.
  if (encoded_key.size() > 3 * max_command_key_bytes)
    return fail("malformed command key: too long");
  std::string key = net::percent_decode(encoded_key);
  // Still needed after the first check: 768 unescaped letters are within 3 * 256 but decode to 768
  // bytes, three times the limit.
  if (key.size() > max_command_key_bytes) return fail("malformed command key: too long");
  return key;
}

Result<Json> parse_wire_args(std::optional<std::string_view> encoded_args) {
  std::string too_large =
      "arguments too large: at most " + std::to_string(max_command_args_bytes) + " bytes of JSON";
  if (encoded_args && encoded_args->size() > 3 * max_command_args_bytes) return fail(too_large);
  // Only a missing query gets the {} default; one that is present but empty goes to the parser as
  // it is.
  std::string text = encoded_args ? net::percent_decode(*encoded_args) : std::string("{}");
  if (text.size() > max_command_args_bytes) return fail(too_large);
  auto args = parse_json(text, max_command_args_depth);
  if (!args) return fail("arguments are not JSON: " + args.error());
  return std::move(*args);
}

Result<WireCommand> parse_wire_command(std::string_view encoded_key,
                                       std::optional<std::string_view> encoded_args) {
  auto key = parse_wire_key(encoded_key);
  if (!key) return fail(key.error());
  auto args = parse_wire_args(encoded_args);
  if (!args) return fail(args.error());
  return WireCommand{std::move(*key), std::move(*args)};
}

std::string wire_answer(const Result<Json>& answer) {
  // A null value still gives {"ok":null}; the script tests for the presence of "ok", not for its
  // value, so the promise resolves with null.
  if (answer) return compact_json(Json{{"ok", *answer}});
  return compact_json(Json{{"error", answer.error()}});
}

std::string invoke_entry_script() {
  std::string script = entry_script;
  // The string literals bring their own quotes, which is why the placeholders have none; the limit
  // goes in as the bare number 1048576.
  replace(script, "@ORIGIN@", json_string_literal(embedded_pages_origin));
  replace(script, "@BASE@",
          json_string_literal(std::string(command_scheme) + "://" + command_host + "/"));
  replace(script, "@LIMIT@", std::to_string(max_command_args_bytes));
  return script;
}

}  // namespace trevani::fw
