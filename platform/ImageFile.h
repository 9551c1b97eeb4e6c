#pragma once
// Pictures written as image files: BMP, JPEG and PNG through Qt's writers,
// GIF through giflib. Any thread. A failure is returned with its reason.
// The file is written only as a regular file, never through a symbolic link
// in its own name (platform/RegularFile.h): a name that is a link, a folder
// or a device is refused and left as it was.

#include <optional>
#include <string>

namespace plat {

class Picture;

enum class ImageFormat { Bmp, Jpeg, Gif, Png };

// The format a file name's extension names (".bmp", ".jpg" or ".jpeg",
// ".gif", ".png", in any case); nothing for another extension.
std::optional<ImageFormat> ImageFormatOf(const std::string& path);

// Writes `picture` to `path` in the format its extension names. A GIF keeps
// the picture's exact colours when it has at most 256 of them; more are
// reduced to 256 by giflib's median cut. Whole or not at all: the picture
// is written to a new file beside `path`, which takes its place only once
// it is complete (plat::FileReplacement). False with the reason in `why`
// when nothing or only part could be written; a file of that name then
// stays as it was, unless the reason says the picture is in it but could
// not be synced.
bool SaveImageFile(const Picture& picture, const std::string& path, std::string* why = nullptr);
bool SaveImageFile(const Picture& picture, const std::string& path, ImageFormat format,
                   std::string* why = nullptr);

} // namespace plat
