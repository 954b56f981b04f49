/*
 * Maps a request path to an HttpResponse built from the program's Qt resources. Fixed paths name
 * the page, script and style files, /layout.json is generated from the layout table, and
 * /pictures/<name>.png is served when the name holds only lowercase letters and underscores. Any
 * other path, or a resource that cannot be opened, gives an empty optional.
 */
#include "remote/static_files.h"

#include <QFile>
#include <algorithm>

#include "remote/layout_json.h"

namespace {
std::optional<HttpResponse> resource(const QString& name, const std::string& type) {
  QFile file(":/stepper-remote/" + name);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  HttpResponse response;
  response.contentType = type;
  response.body = file.readAll().toStdString();
  response.cache = true;
  return response;
}
}  // namespace

std::optional<HttpResponse> StaticFile(const std::string& path, const MountProfile* profile) {
  if (path == "/" || path == "/index.html") return resource("web/index.html", "text/html; charset=utf-8");
  if (path == "/app.js") return resource("web/app.js", "text/javascript; charset=utf-8");
  if (path == "/drawing.js") return resource("web/drawing.js", "text/javascript; charset=utf-8");
  if (path == "/style.css") return resource("web/style.css", "text/css; charset=utf-8");
  if (path == "/layout.json") {
    // Built once, on the first layout request, and reused for every request whose captions are the
    // panel's own.
    static const std::string classic = LayoutJson().toStdString();
    HttpResponse response;
    // A null profile, or one that moves like the panel itself, gets the shared text; only other
    // profiles rebuild the layout on each request.
    const bool ownCaptions = profile != nullptr && !MovesLikeThePanelItself(*profile);
    response.body = ownCaptions ? LayoutJson(profile).toStdString() : classic;
    response.cache = true;
    return response;
  }
  const std::string prefix = "/pictures/", suffix = ".png";
  // The length test keeps the name at least one byte long: "/pictures/.png" is 14 bytes, exactly
  // prefix plus suffix, and is refused.
  if (path.size() > prefix.size() + suffix.size() && path.starts_with(prefix) && path.ends_with(suffix)) {
    const std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // Plain names only: nothing that could step out of the pictures.
    if (std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
      return resource("pictures/" + QString::fromStdString(name) + ".png", "image/png");
  }
  return std::nullopt;
}
