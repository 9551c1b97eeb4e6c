#pragma once
// The GUI services on a real QApplication event loop.

#include "platform/Gui.h"

#include <atomic>
#include <memory>

class QApplication;

namespace plat {

class QtBackend final : public Backend {
public:
    // Creates the QApplication unless one exists. `argc` must outlive the
    // backend (Qt keeps a reference to it).
    QtBackend(int& argc, char** argv);
    ~QtBackend() override;

    void Post(std::function<void()> request) override;
    void ProcessPending() override;
    int Run() override;
    void Quit(int exitCode) override;

private:
    std::unique_ptr<QApplication> ownApp_;
    std::atomic<bool> quitAsked_{false};
    std::atomic<int> exitCode_{0};
};

} // namespace plat
