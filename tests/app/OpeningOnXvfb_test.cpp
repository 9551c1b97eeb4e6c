// Opening recordings on the real program under Xvfb with a window manager
// and the xcb backend, as a user does it (the probe in program/opening.cpp):
// the demo recording named on the command line is named in the status bar
// at once; its first 100 ms, a pair of its own, opened through File > Input
// File... and played; then a file of random bytes named x.kiq is chosen and
// applied. That changes nothing: one box says why, the dialog stays, the
// status bar still names the recording open, the plots keep what they showed,
// and Play plays that recording again to its end without a box. Screenshots
// go to <build>/screenshots/opening once the run has passed.
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "recording/CKKIQFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include "common/XvfbRun.h"

namespace
{

const std::string kBuild = LV_BINARY_DIR;

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The log's lines by their first word ("ok", "box:", "pane-after:", ...),
// in order; the rest of each line is the value.
std::multimap<std::string, std::string> ReadLog(const std::string& path)
{
    std::multimap<std::string, std::string> log;
    std::istringstream in(lvtest::ReadWholeFile(path));
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        log.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return log;
}

std::vector<std::string> All(const std::multimap<std::string, std::string>& log, const std::string& key)
{
    std::vector<std::string> out;
    auto [from, to] = log.equal_range(key);
    for (auto it = from; it != to; ++it)
        out.push_back(it->second);
    return out;
}

std::string One(const std::multimap<std::string, std::string>& log, const std::string& key)
{
    const std::vector<std::string> all = All(log, key);
    return all.size() == 1 ? all[0] : "(" + std::to_string(all.size()) + " lines)";
}

// What a probe of the program wrote: its log's text and lines, and the
// stages it passed, in order.
struct ProbeRun {
    std::string logText;
    std::multimap<std::string, std::string> log;
    std::vector<std::string> stages;
};

// Runs the test build under Xvfb with a window manager and the xcb backend,
// with the probe's variables `probe` and the program's `arguments`; it must
// end cleanly without a sanitizer's report, and its probe must write
// `<folder>/<logName>` with no failed stage. Leak checks stay out: the X
// libraries keep their allocations to the end. The timed exit only ends a
// run that hangs between stages.
ProbeRun RunProbe(const std::string& folder, const std::string& probe, const std::string& arguments,
                  const std::string& logName)
{
    const std::string output = folder + "/program.log";
    const int code = Shell(probe + " LUMIVRA_QUIT_AFTER_MS=600000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                           lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 1280x1024x24' '" + kBuild +
                           "/app/lumivra_probed' " + arguments + " >'" + output + "' 2>&1");
    const std::string printed = lvtest::ReadWholeFile(output);
    EXPECT_EQ(code, 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;
    ProbeRun run;
    run.logText = lvtest::ReadWholeFile(folder + "/" + logName);
    run.log = ReadLog(folder + "/" + logName);
    EXPECT_TRUE(All(run.log, "FAILED").empty()) << run.logText;
    for (const std::string& ok : All(run.log, "ok"))
        run.stages.push_back(ok.substr(0, ok.find(' ')));
    return run;
}

TEST(OpeningUnderXvfb, ARecordingThatCannotBeReadChangesNothing)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string demoPair = kBuild + "/demo/lumivra-demo.kiq";
    const std::string demoI = kBuild + "/demo/lumivra-demo_I.kiq";
    ASSERT_TRUE(Exists(demoI));
    const lvtest::RunFolder folder("opening");
    const std::string& shots = folder.path;
    // The recording opened and played twice to its end: the demo's first
    // 100 ms as a pair of its own, 13/6 MHz x 0.1 s = 216,667 samples (the
    // whole demo takes minutes to play under the thread sanitizer).
    const std::string cut = shots + "/hundred ms";
    for (const char* channel : {"_I.kiq", "_Q.kiq"}) {
        CKKIQFile whole, part;
        whole.ReadFromFile((kBuild + "/demo/lumivra-demo" + channel).c_str());
        part.Set(216667, whole.data, whole.sampleRate, 0.0);
        part.isIFile = whole.isIFile;
        part.centerFreq = whole.centerFreq;
        part.WriteToFile((cut + channel).c_str());
    }
    const std::string cutI = cut + "_I.kiq";
    // Random bytes, as a user may pick by mistake.
    const std::string garbage = shots + "/x.kiq";
    {
        std::mt19937 random(60);
        std::string bytes(20000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xff);
        lvtest::WriteWholeFile(garbage, bytes);
    }
    const bool startupFile = Exists(kBuild + "/app/Lumivra Startup Settings.config");

    const ProbeRun run = RunProbe(shots,
                                  "LUMIVRA_OPENING='" + shots + "' LUMIVRA_OPENING_RECORDING='" + cutI +
                                      "' LUMIVRA_OPENING_GARBAGE='" + garbage + "'",
                                  "'" + demoPair + "'", "opening.log");
    const std::string& logText = run.logText;
    const auto& log = run.log;
    EXPECT_EQ(run.stages, (std::vector<std::string>{"start", "open-dialog", "open-browse", "open-apply", "play",
                                                "garbage-dialog", "garbage-browse", "garbage-apply", "cancel",
                                                "play-again"}))
        << logText;
    ASSERT_EQ(All(log, "done").size(), 1u) << logText;

    // Named as soon as it is open, before any Play (a startup settings file
    // would choose its own input).
    if (!startupFile) {
        EXPECT_EQ(One(log, "start-pane:"), demoPair) << logText;
    }

    // Apply on the random bytes: one box, in the guide's words, and nothing
    // else changed.
    EXPECT_EQ(One(log, "boxes-after-apply:"), "1") << logText;
    const std::vector<std::string> boxes = All(log, "box:");
    ASSERT_FALSE(boxes.empty()) << logText;
    EXPECT_EQ(boxes.back().rfind("CKLVInputDlg: Input file cannot be loaded. ", 0), 0u) << logText;
    EXPECT_EQ(One(log, "pane-after:"), cutI) << logText;
    EXPECT_EQ(One(log, "dialog-visible:"), "1") << "the dialog stays for another choice\n" << logText;
    // The plots were not blanked: they show the recording's traces as before.
    std::istringstream before(One(log, "traces-before:")), after(One(log, "traces-after:"));
    long timeBefore = -1, spectrumBefore = -1, timeAfter = -2, spectrumAfter = -2;
    before >> timeBefore >> spectrumBefore;
    after >> timeAfter >> spectrumAfter;
    EXPECT_GT(timeBefore, 100) << logText;
    EXPECT_GT(spectrumBefore, 100) << logText;
    EXPECT_EQ(timeAfter, timeBefore) << logText;
    EXPECT_EQ(spectrumAfter, spectrumBefore) << logText;

    // Play plays the recording again, to its end, without a box.
    EXPECT_EQ(One(log, "boxes-after-play:"), "0") << logText;
    std::istringstream played(One(log, "traces-played:"));
    long timePlayed = -1, spectrumPlayed = -1;
    played >> timePlayed >> spectrumPlayed;
    EXPECT_GT(timePlayed, 100) << logText;
    EXPECT_GT(spectrumPlayed, 100) << logText;
}

// A new recording opened while playback is paused (Repeat "Continuous"):
// Play Forward plays it, and Play Reverse after the next one; then a
// recording of 20 ms played on and on fills its persistence spectrum (the
// probe's LUMIVRA_REPLAY in program/opening.cpp). Screenshots go to
// <build>/screenshots/replay once the run has passed.
TEST(OpeningUnderXvfb, PlayAfterPauseAndANewRecordingPlaysIt)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string demo = kBuild + "/demo/lumivra-demo";
    ASSERT_TRUE(Exists(demo + "_I.kiq"));
    const lvtest::RunFolder folder("replay");
    const std::string& shots = folder.path;
    // The demo pair under another name, and its first 20 ms as a pair of
    // its own: 13/6 MHz x 20 ms = 43,333 samples.
    const std::string copy = shots + "/another name";
    ASSERT_EQ(Shell("cp '" + demo + "_I.kiq' '" + copy + "_I.kiq' && cp '" + demo + "_Q.kiq' '" + copy + "_Q.kiq'"),
              0);
    const std::string cut = shots + "/twenty ms";
    for (const char* channel : {"_I.kiq", "_Q.kiq"}) {
        CKKIQFile whole, part;
        whole.ReadFromFile((demo + channel).c_str());
        part.Set(43333, whole.data, whole.sampleRate, 0.0);
        part.isIFile = whole.isIFile;
        part.centerFreq = whole.centerFreq;
        part.WriteToFile((cut + channel).c_str());
    }

    const ProbeRun run = RunProbe(shots,
                                  "LUMIVRA_REPLAY='" + shots + "' LUMIVRA_REPLAY_RECORDING='" + demo +
                                      "_I.kiq' LUMIVRA_REPLAY_COPY='" + copy + "_I.kiq' LUMIVRA_REPLAY_SHORT='" +
                                      cut + "_I.kiq'",
                                  "", "replay.log");
    const std::string& logText = run.logText;
    const auto& log = run.log;
    // Each Play played: the bar moved on from where the click found it and
    // the current time domain drew a block, each within 20 s.
    EXPECT_EQ(run.stages, (std::vector<std::string>{
                          "start", "open-dialog", "open-browse", "open-apply", "continuous", "continuous-apply",
                          "continuous-close", "play", "pause", "copy-dialog", "copy-browse", "copy-apply",
                          "pause-up", "play-after-new", "pause-again", "reopen-dialog", "reopen-browse", "reopen-apply",
                          "reverse-after-new", "stop", "short-dialog", "short-browse", "short-apply", "short-play",
                          "short-stop"}))
        << logText;
    ASSERT_EQ(All(log, "done").size(), 1u) << logText;

    // The short recording in Continuous: every sample of its persistence
    // spectrum shows traces (far more coloured pixels than before play).
    EXPECT_EQ(One(log, "short-repeat:"), "2") << logText;
    std::istringstream persistence(One(log, "persistence:"));
    long before = -1, fewest = -1, most = -1, empty = -1, samples = -1;
    persistence >> before >> fewest >> most >> empty >> samples;
    ASSERT_FALSE(persistence.fail()) << logText;
    EXPECT_GE(before, 0) << "the persistence spectrum is shown\n" << logText;
    EXPECT_EQ(samples, 40) << logText;
    EXPECT_EQ(empty, 0) << logText;
    EXPECT_GT(fewest, before + 200) << logText;
}

} // namespace
