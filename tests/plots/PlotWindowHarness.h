#pragma once
// Plot windows and their dialogs as the program runs them: a worker thread
// owns them, the test thread is the GUI thread of a headless back-end, prompts
// are answered by a scripted prompter on the GUI thread, and Simulate* posts
// what a view would. Text is drawn with the platform's real fonts.

#include "PlotsTestSupport.h"

#include "platform/Gui.h"
#include "platform/Prompter.h"
#include "platform/UiThread.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <functional>

namespace lvtest {

class PlotWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureFonts();
        plat::Gui::Install(&backend);
        plat::Prompter::Install(&prompter);
        ASSERT_TRUE(worker.Start({}));
    }
    void TearDown() override
    {
        worker.PostQuit();
        worker.Join();
        plat::Gui::ProcessPending();
        plat::Prompter::Install(nullptr);
        plat::Gui::Uninstall();
    }
    // Runs `fn` on the owner and waits, serving the GUI meanwhile.
    void OnOwner(const std::function<void()>& fn) { ASSERT_TRUE(worker.Call(fn)); }
    // Lets the owner serve what was posted to it (and what that posts in
    // turn), then lets the views apply their snapshots.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            OnOwner([] {});
        plat::Gui::ProcessPending();
    }
    // What the view of a window shows now.
    const plat::WindowSnapshot* Shown(const plat::Window& w) { return backend.Shown(w.Handle()); }

    plat::TestBackend backend;
    plat::ScriptedPrompter prompter{true};
    plat::UiThread worker;
};

// Mouse input as a view posts it.
inline plat::MouseEvent Mouse(plat::MouseEvent::Type type, unsigned button, int x, int y)
{
    plat::MouseEvent e;
    e.type = type;
    e.button = button;
    e.at = {x, y};
    return e;
}

} // namespace lvtest
