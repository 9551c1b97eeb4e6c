#include "FrameworkHarness.h"

#include "framework/CKAppState.h"
#include "framework/CKSettingsMessage.h"
#include "platform/Event.h"

namespace {

using fwtest::TestWorker;

class CKSettingsMessageTest : public fwtest::GuiFixture {};

// Serves MsgSaveSettings as an engine would: appends its own key to the file
// the message names.
void ServeSaves(TestWorker& w, const char* key, plat::Event* gate = nullptr)
{
    w.On(MsgSaveSettings, [key, gate](intptr_t p1, intptr_t) {
        if (gate)
            gate->Wait();
        CKSettingsMessage::Serve(p1, [key] { CKAppState::SetValue(key, 1); });
    });
}

TEST_F(CKSettingsMessageTest, BroadcastsIssuedBackToBackEachActOnTheirOwnFile)
{
    const std::string dir = fwtest::MakeTempDir();
    const std::string first = dir + "/first.config", second = dir + "/second.config";
    plat::Event gate;
    TestWorker a("A"), b("B");
    ServeSaves(a, "A:key", &gate);
    ServeSaves(b, "B:key", &gate);
    ASSERT_TRUE(a.StartThread());
    ASSERT_TRUE(b.StartThread());

    // Both broadcasts are queued before any receiver serves: the store's
    // current file is already the second one when the first is served.
    CKAppState::SetFileName(first.c_str());
    EXPECT_TRUE(CKSettingsMessage::Post(&a, MsgSaveSettings, first));
    EXPECT_TRUE(CKSettingsMessage::Post(&b, MsgSaveSettings, first));
    CKAppState::SetFileName(second.c_str());
    EXPECT_TRUE(CKSettingsMessage::Post(&a, MsgSaveSettings, second));
    EXPECT_TRUE(CKSettingsMessage::Post(&b, MsgSaveSettings, second));
    gate.Set();
    a.Sync();
    b.Sync();

    for (const std::string& f : {first, second}) {
        const std::string text = fwtest::ReadFile(f);
        EXPECT_NE(text.find("A:key = 1\n"), std::string::npos) << f;
        EXPECT_NE(text.find("B:key = 1\n"), std::string::npos) << f;
        EXPECT_EQ(text.size(), std::string("A:key = 1\nB:key = 1\n").size()) << f;
    }
}

TEST_F(CKSettingsMessageTest, WithoutAFileTheCurrentOneIsUsedAndNamesAreAlwaysFreed)
{
    const std::string dir = fwtest::MakeTempDir();
    const std::string current = dir + "/current.config";
    CKAppState::SetFileName(current.c_str());
    CKSettingsMessage::Serve(0, [] { CKAppState::SetValue("Old:sender", 2); });
    EXPECT_EQ(fwtest::ReadFile(current), "Old:sender = 2\n");

    // A failing engine still frees the name (ASan would report it), and the
    // pin ends with the handler.
    CKQueueMessage m = CKSettingsMessage::Make(MsgRecallSettings, dir + "/other.config");
    EXPECT_EQ(CKSettingsMessage::FileOf(m.param1), dir + "/other.config");
    EXPECT_EQ(m.param2, 0);
    try {
        CKSettingsMessage::Serve(m.param1, [&] {
            EXPECT_EQ(CKAppState::GetEffectiveFileName(), dir + "/other.config");
            throw new CKError("engine failed");
        });
        ADD_FAILURE() << "the error must pass through";
    } catch (CKError* e) {
        delete e;
    }
    EXPECT_EQ(CKAppState::GetEffectiveFileName(), current);

    // Refused by a closed queue, or sent to nobody: nothing leaks.
    TestWorker closed;
    closed.Close();
    EXPECT_FALSE(CKSettingsMessage::Post(&closed, MsgPreset, current));
    EXPECT_FALSE(CKSettingsMessage::Post(nullptr, MsgPreset, current));
}

} // namespace
