/*
 * Builds the text of a failed file action: the writer's message, the quoted file name, then the
 * refusal's own words or, where it has none, the system's text for errno.
 */
#include "framework/CKFileFailure.h"

#include <cerrno>
#include <cstring>

namespace CKFileFailure {

std::string SystemWords(int error)
{
    if (error == 0)
        return "the system gave no reason";
    char buffer[256];
    // The GNU form returns the text, which may or may not be in the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? text : "the system gave no reason";
}

std::string Why(plat::FileRefusal refusal, int error, int64_t maxBytes)
{
    std::string words = plat::RefusalReason(refusal, maxBytes);
    return words.empty() ? SystemWords(error) : words;
}

std::string Named(std::string_view message, std::string_view file, std::string_view why)
{
    // One closing point at most is taken off, so "Failed." and "Failed" both become: Failed
    // "a.txt": why.
    if (!message.empty() && message.back() == '.')
        message.remove_suffix(1);
    std::string text(message);
    text.append(" \"").append(file).append("\": ").append(why).append(".");
    return text;
}

std::string NamedForErrno(std::string_view message, std::string_view file)
{
    // Copied first, since SystemWords and the string building may change errno.
    const int error = errno;
    return Named(message, file, SystemWords(error));
}

} // namespace CKFileFailure
