// The remote command protocol: a client's bytes, cut into packets at places
// the input chooses, framed into commands and parsed. No input may crash the
// parser, lose or double a byte, or hand out a command beyond the cap, and no
// file name it accepts may hold a control character: a NUL would end the name
// that is opened before the end that was checked.

#include "FuzzSupport.h"

#include "remote/CKRemoteCommand.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace {

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the packet size; the rest is the stream.
    const std::size_t packet = 1 + data[0] % 64 * 37;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    CKRemoteCommandBuffer buffer;
    std::string handedOut;
    bool overflowed = false;
    for (std::size_t at = 0; at < stream.size(); at += packet) {
        buffer.Append(stream.substr(at, packet), [&](CKRemoteCommandBuffer::Piece piece, std::string_view text) {
            LV_FUZZ_CHECK(text.size() <= CKRemoteCommandBuffer::kMaxCommandBytes);
            if (piece == CKRemoteCommandBuffer::Piece::Overflow) {
                overflowed = true;
                return true;
            }
            LV_FUZZ_CHECK(!text.empty() && text.find_first_of(";\n") == text.size() - 1);
            handedOut += text;
            const CKRemoteCommand c = ParseRemoteCommand(text);
            switch (c.action) {
            case RemoteAction::Error:
                LV_FUZZ_CHECK(c.error.rfind("Error parsing remote command: \"", 0) == 0);
                break;
            case RemoteAction::PlaybackFile:
            case RemoteAction::SystemRecallFile:
            case RemoteAction::SystemSaveFile:
            case RemoteAction::SearchResultSaveFile:
                LV_FUZZ_CHECK(!c.fileName.empty() && c.fileName.find_first_of(";") == std::string::npos);
                LV_FUZZ_CHECK(std::none_of(c.fileName.begin(), c.fileName.end(), IsControl));
                LV_FUZZ_CHECK(c.fileName[0] != ' ');
                break;
            case RemoteAction::PlaybackStartTime:
            case RemoteAction::PlaybackStopTime:
                LV_FUZZ_CHECK(std::isfinite(c.seconds));
                break;
            default:
                break;
            }
            return true;
        });
        LV_FUZZ_CHECK(buffer.Pending().size() <= CKRemoteCommandBuffer::kMaxCommandBytes);
    }
    if (!overflowed)
        LV_FUZZ_CHECK(handedOut + buffer.Pending() == stream);
    return 0;
}
