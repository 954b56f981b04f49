#pragma once
// The web panel's files, served from the program's Qt resources: the page,
// its script and style sheet, the pictures, and the layout made from the
// panel's layout table. They hold no secret and need no token.
#include <optional>
#include <string>

#include "model/mount_profile.h"
#include "remote/http_response.h"

// The file at `path`, or empty when nothing is served there; the layout's
// captions follow the mount `profile`, if there is one.
std::optional<HttpResponse> StaticFile(const std::string& path, const MountProfile* profile = nullptr);
