#pragma once
// The log a probe of the program writes: one line per fact, its first word
// the key ("ok", "box:", "after-new-rows:", ...), the rest the value.

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lvtest {

using ProbeLog = std::multimap<std::string, std::string>;

inline ProbeLog ParseProbeLog(const std::string& text)
{
    ProbeLog log;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        log.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return log;
}

// The values of `key`, in order.
inline std::vector<std::string> AllOf(const ProbeLog& log, const std::string& key)
{
    std::vector<std::string> out;
    auto [from, to] = log.equal_range(key);
    for (auto it = from; it != to; ++it)
        out.push_back(it->second);
    return out;
}

// The one value of `key`, or "(<n> lines)" when there is not exactly one.
inline std::string OneOf(const ProbeLog& log, const std::string& key)
{
    const std::vector<std::string> all = AllOf(log, key);
    return all.size() == 1 ? all[0] : "(" + std::to_string(all.size()) + " lines)";
}

} // namespace lvtest
