#pragma once

#include "httpserver/server.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace socialserver {

// The port the social network's test data names in its picture addresses.
inline constexpr std::uint16_t kDefaultPort = 8633;

// A square PNG picture of the given side, its colours drawn from the user id, so every user looks apart.
std::string picturePng(const std::string& userId, int side = 128);

// The user id of "/pictures/<id>.png", or none for any other path.
std::optional<std::string> pictureId(const std::string& path);

// Serves GET /pictures/<id>.png; anything else is 404.
std::unique_ptr<httpserver::Server> start(std::uint16_t port = 0);

} // namespace socialserver
