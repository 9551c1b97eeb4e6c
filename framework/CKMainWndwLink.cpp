/*
 * Keeps one process-wide set of callbacks through which other threads reach the main window.
 * Install puts a constant copy in place under gLinkLock; the other calls fetch it through Current
 * and run the callback after the lock is released. Where the link or the callback is absent they
 * answer false or null.
 */
#include "framework/CKMainWndwLink.h"

#include <memory>
#include <mutex>

namespace {

std::mutex gLinkLock;
std::shared_ptr<const CKMainWndwLink::Link> gLink;

std::shared_ptr<const CKMainWndwLink::Link> Current()
{
    std::lock_guard<std::mutex> hold(gLinkLock);
    // The shared copy keeps the link alive for a call already under way when Install replaces it,
    // and lets callbacks run without the lock, so one may itself call these functions.
    return gLink;
}

} // namespace

void CKMainWndwLink::Install(Link link)
{
    auto installed = (link.isPlaybackPaused || link.postCommand || link.plotArea || link.statusBar ||
                      link.togglePause || link.window || link.layOutFrames)
                         ? std::make_shared<const Link>(std::move(link))
                         : nullptr;
    // Taken only after the new link is built, so callers of Current do not wait for its
    // allocation.
    std::lock_guard<std::mutex> hold(gLinkLock);
    gLink = std::move(installed);
}

bool CKMainWndwLink::IsPlaybackPaused()
{
    auto link = Current();
    return link && link->isPlaybackPaused && link->isPlaybackPaused();
}

bool CKMainWndwLink::PostCommand(int commandId)
{
    auto link = Current();
    return link && link->postCommand && link->postCommand(commandId);
}

bool CKMainWndwLink::TogglePlaybackPause()
{
    auto link = Current();
    if (!link || !link->togglePause)
        return false;
    link->togglePause();
    return true;
}

bool CKMainWndwLink::GetPlotArea(CKRect& area)
{
    auto link = Current();
    if (!link || !link->plotArea)
        return false;
    area = link->plotArea();
    return true;
}

CKStatusBar* CKMainWndwLink::StatusBar()
{
    auto link = Current();
    return link && link->statusBar ? link->statusBar() : nullptr;
}

plat::Window* CKMainWndwLink::MainWindow()
{
    auto link = Current();
    return link ? link->window : nullptr;
}

namespace {

// Runs the link's request `what`; false without a link that gives it.
bool Ask(std::function<void()> CKMainWndwLink::Link::*what)
{
    // `what` picks the member of Link to run, so one body serves three requests. True tells that
    // the callback ran, not that the layout or news has been dealt with.
    auto link = Current();
    if (!link || !((*link).*what))
        return false;
    ((*link).*what)();
    return true;
}

} // namespace

bool CKMainWndwLink::LayOutFrames()
{
    return Ask(&Link::layOutFrames);
}

bool CKMainWndwLink::FitFrames()
{
    return Ask(&Link::fitFrames);
}

bool CKMainWndwLink::PlaybackRunEnded()
{
    return Ask(&Link::playbackRunEnded);
}
