#pragma once
// The GUI services on a real QApplication event loop.

#include "platform/Gui.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class QApplication;
class QObject;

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
    bool RunUntil(const std::function<bool()>& done) override;
    std::unique_ptr<WindowView> CreateView(const std::shared_ptr<ViewLink>& link,
                                           const WindowSnapshot& first) override;
    // Measured on the font, as the desktop does: the average width of the
    // letters and the character height.
    BaseUnits DialogBaseUnits(const std::string& face, int pointSize) override;
    Rect ScreenArea() override;
    bool WindowManagerPlaces() override;

private:
    std::unique_ptr<QApplication> ownApp_;
    // Receives the posted requests on the GUI thread; goes before the
    // application.
    std::unique_ptr<QObject> receiver_;
    std::atomic<bool> quitAsked_{false};
    std::atomic<int> exitCode_{0};
    std::mutex metricsLock_;
    std::map<std::pair<std::string, int>, BaseUnits> baseUnits_;
    Rect screen_{0, 0, 1280, 1024};
};

} // namespace plat
