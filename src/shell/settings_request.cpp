#include "shell/settings_request.h"

#include "shell/local_api.h"

namespace trevani {

GatewaySettings settings_from_answer(const Json& answer) {
  GatewaySettings settings{"", Json::array()};
  if (!answer.is_object()) return settings;
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return settings;
  if (auto origin = data->find("DefaultOrigin"); origin != data->end() && origin->is_string())
    settings.default_origin = origin->get<std::string>();
  if (auto origins = data->find("Origins"); origins != data->end()) settings.origins = *origins;
  return settings;
}

Result<GatewaySettings> fetch_settings(std::string_view base_url, std::string_view token) {
  auto response = local_api_get(base_url, "/local/settings", token);
  if (!response) return fail(response.error());
  if (response->status >= 400) return fail(status_error_text(*response));
  auto answer = read_json_body(*response);
  if (!answer) return fail(answer.error());
  return settings_from_answer(*answer);
}

}  // namespace trevani
