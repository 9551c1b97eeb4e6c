#include "platform/ImageFile.h"

#include "platform/Picture.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <gif_lib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

bool Fail(std::string* why, std::string reason)
{
    if (why)
        *why = std::move(reason);
    return false;
}

// The image file, opened for its writer: only a regular file, never through
// a symbolic link, and whole or not at all: the writer writes a new file
// beside it (`replacement`), which takes its place once the writer has
// closed it whole (Keep); given up, the file stays as it was. The descriptor
// is the writer's to close; -1 with the reason in `why` otherwise.
int OpenImageFile(const std::string& path, FileReplacement& replacement, std::string* why)
{
    FileRefusal refusal = FileRefusal::None;
    if (!replacement.Begin(path, refusal)) {
        const std::string reason = RefusalReason(refusal);
        Fail(why, reason.empty() ? std::string(std::strerror(errno)) : reason);
        return -1;
    }
    // A descriptor of the writer's own: the replacement keeps its own to
    // sync the file before it takes the old one's place.
    const int fd = replacement.Release();
    if (fd < 0) {
        Fail(why, std::strerror(errno));
        replacement.Abandon();
    }
    return fd;
}

// The picture written and closed: the new file takes the old one's place.
bool Keep(FileReplacement& replacement, std::string* why)
{
    if (replacement.Commit())
        return true;
    const int error = errno;
    std::string reason = std::strerror(error) + replacement.RoomWords(error);
    if (replacement.LastOutcome() == FileReplacement::Outcome::Replaced)
        reason += "; the picture is in the file, but may not survive a power cut";
    return Fail(why, reason);
}

// An indexed picture: one palette index per pixel, rows top-down.
struct Indexed {
    std::vector<QRgb> palette;
    std::vector<GifByteType> pixels;
};

// The picture's own colours when there are at most 256 of them, in
// ascending order so the file is the same whatever the pixel order.
bool ExactPalette(const QImage& image, Indexed& out)
{
    std::map<QRgb, int> colours;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            colours.emplace(row[x] & 0x00ffffffu, 0);
            if (colours.size() > 256)
                return false;
        }
    }
    int index = 0;
    for (auto& [colour, i] : colours) {
        i = index++;
        out.palette.push_back(colour);
    }
    out.pixels.resize(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        GifByteType* dst = out.pixels.data() + static_cast<std::size_t>(y) * image.width();
        for (int x = 0; x < image.width(); ++x)
            dst[x] = static_cast<GifByteType>(colours.find(row[x] & 0x00ffffffu)->second);
    }
    return true;
}

// giflib's median cut over the picture's colours.
bool ReducedPalette(const QImage& image, Indexed& out)
{
    const std::size_t n = static_cast<std::size_t>(image.width()) * image.height();
    std::vector<GifByteType> red(n), green(n), blue(n);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const std::size_t at = static_cast<std::size_t>(y) * image.width();
        for (int x = 0; x < image.width(); ++x) {
            red[at + x] = static_cast<GifByteType>(qRed(row[x]));
            green[at + x] = static_cast<GifByteType>(qGreen(row[x]));
            blue[at + x] = static_cast<GifByteType>(qBlue(row[x]));
        }
    }
    int size = 256;
    GifColorType map[256];
    out.pixels.resize(n);
    if (GifQuantizeBuffer(static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()), &size,
                          red.data(), green.data(), blue.data(), out.pixels.data(), map) != GIF_OK)
        return false;
    for (int i = 0; i < size; ++i)
        out.palette.push_back(qRgb(map[i].Red, map[i].Green, map[i].Blue) & 0x00ffffffu);
    return true;
}

std::string GifError(int code)
{
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + (text ? text : "unknown error");
}

bool SaveGif(const QImage& source, const std::string& path, std::string* why)
{
    // Checked before the file is touched.
    if (source.width() > 65535 || source.height() > 65535)
        return Fail(why, "GIF: a picture of " + std::to_string(source.width()) + " x " +
                             std::to_string(source.height()) + " pixels is larger than GIF allows");
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    Indexed indexed;
    if (!ExactPalette(image, indexed) && !ReducedPalette(image, indexed))
        return Fail(why, "GIF: out of memory for reducing the colours");
    // The colour table holds a power of two entries, at least 2.
    int bits = 1;
    while ((1 << bits) < static_cast<int>(indexed.palette.size()))
        ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (!map)
        return Fail(why, "GIF: out of memory for the colour table");
    for (int i = 0; i < map->ColorCount; ++i) {
        QRgb c = i < static_cast<int>(indexed.palette.size()) ? indexed.palette[i] : 0;
        map->Colors[i] = GifColorType{static_cast<GifByteType>(qRed(c)),
                                      static_cast<GifByteType>(qGreen(c)),
                                      static_cast<GifByteType>(qBlue(c))};
    }
    FileReplacement replacement;
    const int fd = OpenImageFile(path, replacement, why);
    if (fd < 0) {
        GifFreeMapObject(map);
        return false;
    }
    int error = 0;
    // From here on the descriptor is giflib's, closed by EGifCloseFile.
    GifFileType* gif = EGifOpenFileHandle(fd, &error);
    if (!gif) {
        ::close(fd);
        GifFreeMapObject(map);
        return Fail(why, GifError(error) + " (" + std::strerror(errno) + ")");
    }
    bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height(); ++y)
        ok = EGifPutLine(gif, indexed.pixels.data() + static_cast<std::size_t>(y) * image.width(),
                         image.width()) == GIF_OK;
    const int writeError = gif->Error;
    // giflib names only its own step ("Failed to write to given file"): the
    // system's reason for it is errno as the failed write left it.
    const int writeErrno = errno;
    int closeError = 0;
    const bool closed = EGifCloseFile(gif, &closeError) == GIF_OK;
    const int closeErrno = errno;
    GifFreeMapObject(map);
    if (!ok || !closed) {
        const int code = !ok ? writeError : closeError;
        const int systemError = !ok ? writeErrno : closeErrno;
        std::string reason = GifError(code);
        if ((code == E_GIF_ERR_WRITE_FAILED || code == E_GIF_ERR_CLOSE_FAILED) && systemError != 0)
            reason = std::string(std::strerror(systemError)) + " (" + reason + ")";
        return Fail(why, reason);
    }
    return Keep(replacement, why);
}

} // namespace

std::optional<ImageFormat> ImageFormatOf(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "bmp")
        return ImageFormat::Bmp;
    if (ext == "jpg" || ext == "jpeg")
        return ImageFormat::Jpeg;
    if (ext == "gif")
        return ImageFormat::Gif;
    if (ext == "png")
        return ImageFormat::Png;
    return std::nullopt;
}

bool SaveImageFile(const Picture& picture, const std::string& path, std::string* why)
{
    std::optional<ImageFormat> format = ImageFormatOf(path);
    if (!format)
        return Fail(why, "The file name " + path +
                             " does not end in .bmp, .jpg, .jpeg, .gif or .png.");
    return SaveImageFile(picture, path, *format, why);
}

bool SaveImageFile(const Picture& picture, const std::string& path, ImageFormat format,
                   std::string* why)
{
    if (picture.IsNull())
        return Fail(why, "There is no picture to save.");
    if (format == ImageFormat::Gif)
        return SaveGif(picture.Native(), path, why);
    const char* name = format == ImageFormat::Bmp ? "bmp" : format == ImageFormat::Jpeg ? "jpeg" : "png";
    FileReplacement replacement;
    const int fd = OpenImageFile(path, replacement, why);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(why, file.errorString().toStdString());
    }
    QImageWriter writer(&file, name);
    if (format == ImageFormat::Jpeg)
        writer.setQuality(90);
    errno = 0;
    const bool written = writer.write(picture.Native());
    bool failed = !written || !file.flush();
    // A write the system refused (a full disk) is told in the system's
    // words, errno as the failed write left it: some of Qt's writers (BMP)
    // say only "Unknown error" of it, and so does the file.
    const int writeError = errno;
    std::string reason;
    if (file.error() == QFileDevice::WriteError && writeError != 0)
        reason = std::strerror(writeError);
    else if (file.error() != QFileDevice::NoError)
        reason = file.errorString().toStdString();
    file.close();
    if (reason.empty() && file.error() != QFileDevice::NoError)
        reason = file.errorString().toStdString();
    if (failed || !reason.empty()) {
        if (reason.empty())
            reason = writer.errorString().toStdString();
        // Qt tells the system's words alone: a full disk other than the
        // file's own (a file written in place) is named as the other
        // writers name it.
        for (const int error : {ENOSPC, EDQUOT})
            if (reason == std::strerror(error))
                reason += replacement.RoomWords(error);
        return Fail(why, reason);
    }
    return Keep(replacement, why);
}

} // namespace plat
