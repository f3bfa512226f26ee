#pragma once

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <string>

namespace profile::name {

// The name plate: the text in white on the plate picture, centred, as high as the plate less 4.
std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const std::string& text);

} // namespace profile::name
